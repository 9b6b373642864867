#pragma once

#include <QWidget>
#include <optional>

#include "Shared/Sound/SoundButton.h"
#include "Shared/Sound/SoundPaneState.h"

class QBoxLayout;
class QLabel;

namespace tolvi {

class FittedText;
class PlayerButton;
class ScrubBar;
class Spring;
class SymbolReplace;
class TolviModel;
class TrackProgress;

// The round play-or-pause button of the transport row: a white 56 px circle
// with "play.fill" or "pause.fill" in black, named "Play" or "Pause", with
// 14 px on each side. A new symbol comes in with the replace transition.
class PlayPauseButton : public SoundButton {
    Q_OBJECT
public:
    explicit PlayPauseButton(QWidget* parent = nullptr);

    bool pauses() const { return pauses_; }
    // `replace`: with the transition; otherwise at once.
    void setPauses(bool pauses, bool replace = true);
    QString symbol() const;
    SymbolReplace* replace() const { return replace_; }
    // How far the replacement has come: 1 when still.
    qreal replaceAmount() const;
    Spring* replaceSpring() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool pauses_ = false;
    SymbolReplace* replace_;
};

// The lower block of the sound pane while a group plays: the group line and
// the track's title and composer with the queue button, the position (not
// for the ambiences), the transport row and the volume. It holds no state:
// the pane hands it what to show, and every control calls one operation of
// the model (the queue button writes only the stored flag).
//
// The queue button stands kQueueLift px higher than the texts beside it. The
// block keeps that much room above its title row for it, whole with its focus
// ring, and takes clicks there only on the button: the pane lays the block out
// kQueueLift px over the cover area's lower edge.
class PlayerBlock : public QWidget {
    Q_OBJECT
public:
    explicit PlayerBlock(TolviModel& model, QWidget* parent = nullptr);

    static constexpr int kQueueLift = 8;

    // Shows `state`, touching only what differs from the last one.
    void showState(const SoundPaneState& state);

    FittedText* subtitle() const { return subtitle_; }
    FittedText* title() const { return title_; }
    FittedText* composer() const { return composer_; }
    PlayerButton* queueButton() const { return queue_; }
    TrackProgress* progress() const { return progress_; }
    PlayerButton* shuffleButton() const { return shuffle_; }
    PlayerButton* previousButton() const { return previous_; }
    PlayPauseButton* playButton() const { return play_; }
    PlayerButton* nextButton() const { return next_; }
    PlayerButton* repeatButton() const { return repeat_; }
    ScrubBar* volumeBar() const { return volume_; }
    // How many times a shown state changed what the block shows.
    int changes() const { return changes_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggleQueue();
    void playOrPause();

    TolviModel& model_;
    FittedText* subtitle_;
    FittedText* title_;
    FittedText* composer_;
    PlayerButton* queue_;
    QWidget* progressRow_;
    TrackProgress* progress_;
    QBoxLayout* transport_;
    PlayerButton* shuffle_;
    PlayerButton* previous_;
    PlayPauseButton* play_;
    PlayerButton* next_;
    PlayerButton* repeat_;
    ScrubBar* volume_;
    std::optional<SoundPaneState> shown_;
    int changes_ = 0;
};

}  // namespace tolvi
