#pragma once

#include <QWidget>
#include <functional>

#include "Linux/Tray/TrayActions.h"
#include "Shared/Design/Spring.h"

namespace tolvi {

class CountdownLabel;
class LoopCard;
class PaintedButton;
class PanelProgress;
class PhasePicker;
class TolviModel;

// What the tray panel shows: the phase switch and the mark, the time, a thin
// progress bar, start or pause and start over, the now-playing card, and a
// footer that opens the studio, the mini player or the settings, or quits.
// Built afresh whenever the language changes.
class MenuBarContent : public QWidget {
    Q_OBJECT
public:
    MenuBarContent(TolviModel& model, TrayActions actions, std::function<void()> closePanel,
                   QWidget* parent = nullptr);

    // A phase has begun: it runs, or it is paused after some of it was used.
    bool started() const;
    // The primary button's title and symbol as they show now.
    QString primaryTitle() const { return primaryTitle_; }
    QString primarySymbol() const { return primarySymbol_; }
    // The accent now: clay in focus, forest in a break (mid-spring: between).
    QColor accent() const;
    QColor fillColor() const;

    PhasePicker& phasePicker() const { return *picker_; }
    CountdownLabel& timeLabel() const { return *time_; }
    PanelProgress& progressBar() const { return *progress_; }
    PaintedButton& primaryButton() const { return *primary_; }
    PaintedButton& startOverButton() const { return *startOver_; }
    LoopCard& loopCard() const { return *card_; }
    PaintedButton& openStudioButton() const { return *openStudioButton_; }
    PaintedButton& miniPlayerButton() const { return *miniPlayer_; }
    PaintedButton& settingsButton() const { return *settings_; }
    PaintedButton& quitButton() const { return *quit_; }

    // Close the panel, close the mini player, store, open the studio.
    void openStudio();
    // Close the panel, show the mini player, dismiss the studio.
    void openMiniPlayer();

    // Ends every running spring (tests and Reduce Motion).
    void finishAnimations();

    // Whether the content is on show and follows the model step by step.
    // While it is not, the clock's steps are left alone; going live brings
    // everything up to date at once, without animating what changed unseen.
    bool live() const { return live_; }
    void setLive(bool live);

private:
    void refresh();
    void applyTint();
    void applyStartOver();

    TolviModel& model_;
    TrayActions actions_;
    std::function<void()> closePanel_;
    PhasePicker* picker_;
    CountdownLabel* time_;
    PanelProgress* progress_;
    PaintedButton* primary_;
    PaintedButton* startOver_;
    LoopCard* card_;
    PaintedButton* openStudioButton_;
    PaintedButton* miniPlayer_;
    PaintedButton* settings_;
    PaintedButton* quit_;
    QString primaryTitle_;
    QString primarySymbol_;
    // 0 in focus, 1 in a break.
    Spring phaseTint_{0.35, 1};
    // 0 gone, 1 present.
    Spring startOverShown_{0.25, 1};
    bool lastStarted_ = false;
    bool live_ = true;
};

}  // namespace tolvi
