#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace tolvi {

// One picture of the front window, taken for a screen reading.
struct WindowPicture {
    // The front application's localized name; empty when it has none.
    QString app;
    // The window's title; empty when it has none.
    QString title;
    // The window alone, at `pictureSize` of its size; null where the desktop
    // gives titles only (Wayland), and then no text is recognized.
    QImage picture;
};

// Pictures of the front-most normal window of the front application. One
// implementation per platform, one fake for tests. Called on the main thread;
// the picture is taken in the background.
class ScreenCapture {
public:
    using Done = std::function<void(std::optional<WindowPicture> picture)>;

    virtual ~ScreenCapture() = default;

    // Whether a window may be read now, without asking the user.
    virtual bool allowed() const = 0;
    // Takes the picture of the window of the application in front now. `done`
    // runs later on the main thread, exactly once, unless `context` is gone by
    // then: with nothing when there is no front application, no window of it
    // that is normal, on screen and wider than 80 pixels, or the picture fails.
    virtual void captureFrontWindow(QObject* context, Done done) = 0;

    // The size a window of `window` pixels is read at: the longer side 1200
    // pixels, but never more than twice the window, each side at least 1.
    static QSize pictureSize(QSize window);
    // Narrower windows are never read.
    static constexpr int kMinimumWidth = 81;
};

}  // namespace tolvi
