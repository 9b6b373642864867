#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

#include "Brand/MarkBeat.h"

namespace tolvi {

// The tray icon's animation: 64 frames of the mark's beat, one every 50 ms
// while a focus phase runs, and the static mark while it does not.
class MenuBarWave : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameCount = 64;
    static constexpr int kIntervalMs = 50;

    // One frame's two pictures, at 1x and 2x, as alpha masks.
    struct Masks {
        QImage scale1;
        QImage scale2;
    };

    static MenuBarWave& shared();
    explicit MenuBarWave(QObject* parent = nullptr);

    // The frame on show, 0 to 63, or none while idle.
    std::optional<int> frame() const { return frame_; }
    bool running() const { return running_; }

    // Starts the beat from frame 0 (none under Reduce Motion), or stops it.
    void setActive(bool active);
    // The next frame; 63 is followed by 0.
    void advance();

    // How many frames one step moves: where the picture's viewer shows only
    // every n-th frame, the timer fires every n × 50 ms and steps n frames,
    // so the beat keeps its 3.2 seconds with fewer wake-ups. 1 to 64, a
    // divisor of 64; 1 at first. With steps of more than one frame, a frame
    // whose ink is too faint to see at tray size (the flat line alone) is
    // left out and the frame before it stays on show: the mark never goes
    // blank between two pictures of the viewer.
    int frameStep() const { return step_; }
    void setFrameStep(int step);
    // The frames a beat shows at the current step, in order (frame 0 first).
    QList<int> shownFrames() const;
    // How much of the resting mark's ink a frame must hold to be shown when
    // frames are stepped.
    static constexpr double kVisibleInk = 0.4;
    // A frame's ink at 1x: the sum of its coverage, in pixels.
    static double ink(const Masks& masks);

    // The picture to show: the static mark while `frame` is none, else the
    // frame, in the ink of the colour scheme, at 1x and 2x.
    QIcon image() const;
    // The same picture at one scale (1 or 2).
    QImage picture(int scale = 1) const;

    // Whether the desktop prefers a light scheme: the ink is then black at
    // 85 %, else white. A change tints every picture again once and tells
    // `frameChanged`, so the tray sends the picture anew.
    void setPreferLight(bool preferLight);
    bool preferLight() const { return preferLight_; }
    // The background of the tray that shows the picture, where that tray
    // tells it: a light tray takes the dark ink and a dark one white,
    // whatever the scheme; none hands the choice back to the scheme.
    void setTrayLight(std::optional<bool> light);
    // Whether the pictures are in the dark ink now.
    bool darkInk() const { return trayLight_.value_or(preferLight_); }

    // The picture size in logical pixels: the static picture's, else 16 × 18.
    QSize pictureSize() const { return size_; }

    // The 64 frames' masks for a picture size, drawn at four times and scaled
    // down smoothly.
    static QList<Masks> drawFrames(QSize size);
    // One frame's masks.
    static Masks draw(const MarkBeat::Pose& pose, QSize size);

signals:
    // `frame` changed, or the pictures were tinted anew.
    void frameChanged();

private:
    void setFrame(std::optional<int> frame);
    // The timer to the next shown frame after `frame`.
    void arm(int frame);
    int nextShown(int frame) const;
    void ensureFrames() const;
    void tint() const;
    void inkChanged();
    QColor ink() const;

    std::optional<int> frame_;
    bool running_ = false;
    int step_ = 1;
    QTimer timer_;
    bool preferLight_ = false;
    std::optional<bool> trayLight_;
    QSize size_;
    Masks static_;
    mutable QList<Masks> masks_;  // built at the first frame shown
    mutable QList<bool> visible_;  // each frame's ink is enough to show stepped
    // The pictures in the current ink, and the same as icons for the tray.
    mutable QList<Masks> tinted_;
    mutable QList<QIcon> tintedIcons_;
    mutable Masks tintedStatic_;
    mutable QIcon tintedStaticIcon_;
    mutable bool tintedValid_ = false;
};

}  // namespace tolvi
