#include "Linux/Platform/Wayland/WaylandScreenCapture.h"

#include <QPointer>

#include "Linux/Platform/Wayland/WaylandWorkspace.h"

namespace tolvi {

bool WaylandScreenCapture::allowed() const {
    return workspace_.reach() == Workspace::Reach::titles;
}

void WaylandScreenCapture::captureFrontWindow(QObject* context, Done done) {
    std::optional<WindowPicture> reading;
    if (allowed()) {
        if (const auto front = workspace_.frontTitle()) {
            reading = WindowPicture{front->app, front->title, QImage()};
        }
    }
    // Delivered in a later turn, as a picture taken in the background would be.
    QMetaObject::invokeMethod(
        context,
        [context = QPointer<QObject>(context), done = std::move(done), reading] {
            if (context) done(reading);
        },
        Qt::QueuedConnection);
}

}  // namespace tolvi
