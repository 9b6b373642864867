#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "Core/LoopTrack.h"

namespace tolvi {

class CoverArt;
class FittedText;
class PaintedButton;
class SymbolReplace;
class TolviModel;

// The panel's now-playing card: the current track over its cover with next
// and play or pause, or "No Sound" with a "Choose" button that opens the
// studio and asks it for the sound library. 64 high, rounded, dark inside.
// The cover is the sound views' (filling the card, the remote thumbnail
// fetched); the two lines are text to assistive technology.
class LoopCard : public QWidget {
    Q_OBJECT
public:
    LoopCard(TolviModel& model, std::function<void()> openStudio, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    // The play button's symbol: "pause.fill" or "play.fill".
    QString playSymbol() const;
    // Its change from one symbol to the other.
    SymbolReplace* playReplace() const { return playReplace_; }
    // The cover drawn behind a track; null without a track or without a
    // picture (the sand fill shows then).
    QImage cover() const;
    CoverArt& art() const { return *art_; }
    FittedText* titleText() const { return titleText_; }
    FittedText* subtitleText() const { return subtitleText_; }

    PaintedButton* nextButton() const { return next_; }
    PaintedButton* playButton() const { return play_; }
    PaintedButton* chooseButton() const { return choose_; }

    QSize sizeHint() const override { return {264, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    bool audible() const;

    TolviModel& model_;
    std::function<void()> openStudio_;
    PaintedButton* next_;
    PaintedButton* play_;
    PaintedButton* choose_;
    bool hasTrack_ = false;
    QString title_;
    QString subtitle_;
    SymbolReplace* playReplace_;
    CoverArt* art_;
    std::optional<QString> coverTrack_;
    FittedText* titleText_;
    FittedText* subtitleText_;
};

}  // namespace tolvi
