#pragma once

#include <QMetaObject>
#include <QPointer>
#include <optional>

#include "Shared/Engine/ScreenCapture.h"

namespace tolvi::test {

// Gives the picture the test set, in a later turn of the main loop, and counts
// how often it was asked.
class FakeScreenCapture : public ScreenCapture {
public:
    bool allowed() const override { return allowed_; }
    void captureFrontWindow(QObject* context, Done done) override {
        ++captures;
        QMetaObject::invokeMethod(
            context, [picture = picture_, done = std::move(done)] { done(picture); },
            Qt::QueuedConnection);
    }

    void setAllowed(bool allowed) { allowed_ = allowed; }
    // Nothing: no window could be read.
    void setPicture(std::optional<WindowPicture> picture) { picture_ = std::move(picture); }
    void setWindow(const QString& app, const QString& title) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        picture_ = WindowPicture{app, title, image};
    }

    int captures = 0;

private:
    bool allowed_ = true;
    std::optional<WindowPicture> picture_;
};

}  // namespace tolvi::test
