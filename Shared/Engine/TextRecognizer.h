#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <functional>

namespace tolvi {

// Text recognition on a picture, off the main thread. One implementation per
// platform, one fake for tests. Called on the main thread.
class TextRecognizer {
public:
    using Done = std::function<void(const QStringList& lines)>;

    virtual ~TextRecognizer() = default;

    // Recognizes the first `maxLines` lines of `picture`, in the order the
    // recognizer reads them, in the background. `done` runs later on the main
    // thread, exactly once, with no lines when recognition failed, unless
    // `context` is gone by then.
    virtual void recognize(const QImage& picture, int maxLines, QObject* context, Done done) = 0;
    // Gives the recognizer's memory back; the next recognition loads it again.
    // Cheap when nothing is loaded.
    virtual void unload() = 0;
};

}  // namespace tolvi
