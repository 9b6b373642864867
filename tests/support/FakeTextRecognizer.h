#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "Shared/Engine/TextRecognizer.h"

namespace tolvi::test {

// Keeps each request until the test answers it (or answers at once with the
// lines set by `answerWith`), as a recognizer in another thread would.
class FakeTextRecognizer : public TextRecognizer {
public:
    void recognize(const QImage& picture, int maxLines, QObject* context, Done done) override {
        loaded = true;
        lastMaxLines = maxLines;
        lastPicture = picture;
        requests << Request{QPointer<QObject>(context), std::move(done)};
        // Later, on the main thread, as the contract says.
        if (immediate_) {
            QMetaObject::invokeMethod(
                context, [this, lines = *immediate_] { answer(lines); }, Qt::QueuedConnection);
        }
    }
    void unload() override {
        if (loaded) ++unloads;
        loaded = false;
    }

    // Every later request is answered with these lines as soon as it comes.
    void answerWith(const QStringList& lines) { immediate_ = lines; }
    void answerLater() { immediate_.reset(); }
    // Answers the oldest waiting request.
    void answer(const QStringList& lines) {
        if (requests.isEmpty()) return;
        const Request request = requests.takeFirst();
        if (request.context) request.done(lines);
    }
    qsizetype waiting() const { return requests.size(); }

    bool loaded = false;
    int unloads = 0;
    int lastMaxLines = 0;
    QImage lastPicture;

private:
    struct Request {
        QPointer<QObject> context;
        Done done;
    };
    QList<Request> requests;
    std::optional<QStringList> immediate_;
};

}  // namespace tolvi::test
