#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tolvi {

class ScrubBar;
class TolviModel;

// The playback position of the current track: a ScrubBar "Playback
// Position" over the elapsed time at the left and "-" and the time left at
// the right (10 px, medium, white at 55 %). It reads the players' positions
// every 0.25 s while sound plays; a choice on the bar seeks the model.
class TrackProgress : public QWidget {
    Q_OBJECT
public:
    explicit TrackProgress(TolviModel& model, QWidget* parent = nullptr);

    // Seconds as "m:ss", cut toward zero; minutes keep counting past an hour.
    // Not a number or negative gives "0:00"; very large values stop at 2³¹ − 1 seconds.
    static QString clock(double seconds);

    // Reads the position again and shows what changed.
    void refresh();

    ScrubBar* bar() const { return bar_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QLabel* remainingLabel() const { return remaining_; }
    bool ticking() const { return timer_.isActive(); }

    // The position in seconds: the stream's, else the local player's, else 0;
    // never negative or not a number.
    double elapsed() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void playingChanged();
    // Ticks only while something is heard and seen: a closed or minimised
    // window has no reason to wake the process four times a second.
    void updateTicking();

    TolviModel& model_;
    ScrubBar* bar_;
    QLabel* elapsed_;
    QLabel* remaining_;
    QTimer timer_;
    // On screen: shown, and not hidden by the window system (minimised).
    bool shown_ = false;
};

}  // namespace tolvi
