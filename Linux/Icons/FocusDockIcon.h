#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <functional>

#include "Brand/MarkBeat.h"

namespace tolvi {

class MenuBarWave;

// The window icon of every Tolvi window, the stand-in for a dock tile: while a
// focus phase runs, the application icon with two warm glows on the mark's
// 3.2-second beat, redrawn 12 times a second; the plain icon otherwise. With
// Reduce Motion on it shows one still frame with a glow.
class FocusDockIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kPictureSize = 64;
    static constexpr double kBeatSeconds = 3.2;
    static constexpr int kIntervalMs = 83;  // 1/12 s
    // The still frame shown under Reduce Motion, as the double it is.
    static constexpr double kStillT = 0.5800000000000001;

    // Seconds on a steady clock.
    using Clock = std::function<double()>;

    // Where the icon picture lies: the icon of the picture's size in the data
    // folder (scaling the 512 px one down cost a noticeable part of start-up).
    static QString iconPath();

    static FocusDockIcon& shared();
    // Reads the icon from `iconPath()`; without it the window icon is never
    // replaced. `clock` defaults to a monotonic timer.
    explicit FocusDockIcon(MenuBarWave& wave, Clock clock = {}, QObject* parent = nullptr);

    bool focusing() const { return focusing_; }
    // A different value refreshes both animations; the same value does nothing.
    void setFocusing(bool focusing);

    // Restarts both animations from the beat's start, or stops them.
    void refresh();

    bool hasIcon() const { return !icon_.isNull(); }
    // The beat moves (focusing, Reduce Motion off, an icon to draw on).
    bool animating() const { return moving_; }
    // The redraw timer runs: the beat moves and a window shows the icon.
    bool redrawing() const { return timer_.isActive(); }
    // The wait before the next redraw: 1/12 s while the glow shows, else
    // until it shows again.
    int redrawIntervalMs() const { return timer_.interval(); }

    // Whether a window that shows the window icon is on screen: a visible
    // window or dialog with the window manager's frame. The tray panel, the
    // mini player and the tray's own icon window show no icon.
    static bool windowShown();

    // The picture for now: the icon with the glows of the current pose.
    QImage draw() const;
    // Draws the picture and sends it as the window icon when it differs from
    // the last one sent, and sets when to draw next (the redraw timer calls
    // it). While no window shows the icon nothing is drawn and the timer
    // sleeps until one shows.
    void display();

    // The glows' geometry in a tile of `bounds` for a spread `glowProgress`.
    struct Glows {
        QPointF left;
        QPointF right;
        double radius = 0;
    };
    static Glows glows(const QRectF& bounds, double glowProgress);
    // The icon filling `bounds` with the glows of `pose` on top.
    static void paint(QPainter& painter, const QRectF& bounds, const QImage& icon,
                      const MarkBeat::Pose& pose);

signals:
    // A picture went out as the window icon.
    void pictureSent(const QImage& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double phase() const;
    QImage drawAt(double t) const;
    static int nextInterval(double t);
    void send(const QImage& picture);
    void restorePlain();
    void watchWindows(bool watch);
    void windowMayHaveShown();

    MenuBarWave& wave_;
    Clock clock_;
    QImage icon_;   // the icon at the picture size
    QImage plain_;  // the picture without glow: the icon alone
    QTimer timer_;
    bool focusing_ = false;
    bool moving_ = false;
    bool watching_ = false;  // waiting for a window to show
    double started_ = 0;
    QImage lastSent_;        // the picture on show while `replaced_`
    bool replaced_ = false;  // the window icon is one of ours, not the one found
    QIcon found_;            // the window icon before ours replaced it
};

}  // namespace tolvi
