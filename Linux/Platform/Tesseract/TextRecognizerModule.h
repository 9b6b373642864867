#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "Shared/Engine/TextRecognizer.h"

class QThread;

namespace tolvi {

// Text recognition from a module loaded only while it is used: the module
// (with Tesseract and the libraries it needs) is loaded at the first
// recognition, in a worker thread of low priority that does all the work, and
// unloaded with the thread by `unload()`, so a process with screen details
// off carries none of it. Without the module, recognition gives no lines and
// screen details read titles only.
class TextRecognizerModule : public QObject, public TextRecognizer {
    Q_OBJECT
public:
    struct Options {
        QString languages = QStringLiteral("eng+kor");
        // The folder holding the language data; empty for Tesseract's own.
        QString dataPath;
        // Where the module is looked for, in order; default: `searchPath()`.
        QStringList folders = searchPath();
    };

    explicit TextRecognizerModule(QObject* parent = nullptr);
    explicit TextRecognizerModule(Options options, QObject* parent = nullptr);
    // Stops at once, as `stop()` does. Call `stop()` before the application
    // object goes: after it, the module is left as it is.
    ~TextRecognizerModule() override;

    void recognize(const QImage& picture, int maxLines, QObject* context, Done done) override;
    // Unloads the module once the recognitions asked for have been delivered.
    void unload() override;
    // Stops now: a recognition under way is cut short, no result that is
    // still to come is delivered, and the module is unloaded before this
    // returns. For the application's quit, while its libraries are all there.
    void stop();
    // For a process that is ending without the application's quit: a
    // recognition under way is cut short and the thread ends, but nothing of
    // the engine or the module is freed or unloaded, as the libraries' own
    // state may be going already. Nothing works after it. Called for every
    // module when the main thread calls `exit()`.
    void abandon();

    // The module's file, where it was found; empty when it is nowhere.
    QString modulePath() const;
    // Beside the executable, then (for programs of the build tree) the build
    // tree's module folder, then the installation's bin folder.
    static QStringList searchPath();
    // The module is in memory now.
    static bool moduleLoaded(const QString& path);

private:
    struct Pending {
        QPointer<QObject> context;
        Done done;
    };
    class Worker;

    void deliver(std::uint64_t job, const QStringList& lines);
    void endThread();

    Options options_;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
    // Counts the worker threads, so a late word from an ended one is known.
    std::uint64_t threadCount_ = 0;
    // The worker is unloading and will end its thread.
    bool stopping_ = false;
    // The process is ending: the engine is left alone.
    bool abandoned_ = false;
    std::uint64_t nextJob_ = 0;
    QHash<std::uint64_t, Pending> pending_;
};

}  // namespace tolvi
