#include "Linux/Platform/Tesseract/TextRecognizerModule.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Linux/Platform/Modules.h"
#include "Linux/Platform/Tesseract/TextReader.h"

namespace tolvi {

Q_LOGGING_CATEGORY(lcRecognizer, "text-recognition")

namespace {

// Below the desktop's own work: a background reading must never be felt.
constexpr int kNiceness = 10;

// How long a process that is ending waits for a reading under way to stop.
// A reading stops within moments; loading the engine cannot be cut short and
// takes many seconds on a busy machine, and a process whose display is gone
// must not linger that long, so it then ends without its teardown.
constexpr int kExitWaitMs = 3000;

// The modules alive on the main thread. Never destroyed: the process's last
// destructors may still look.
QSet<TextRecognizerModule*>& liveModules() {
    static auto* const modules = new QSet<TextRecognizerModule*>();
    return *modules;
}

// `exit()` (the X11 platform calls it when the display goes) destroys the
// libraries' static objects while the worker may still be reading, and runs
// the destructors of our own statics after theirs. The destructors of the
// calling thread's thread-local objects run before both: this one, on the
// main thread, stops every worker there and leaves the engines as they are.
struct ExitGuard {
    ~ExitGuard() {
        for (TextRecognizerModule* module : std::as_const(liveModules())) module->abandon();
    }
};

void guardExit() {
    static thread_local ExitGuard guard;
    (void)&guard;
}

// The files mapped into the process now.
QSet<QByteArray> mappedFiles() {
    QSet<QByteArray> files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0) files.insert(line.mid(path));
    }
    return files;
}

// A library with unique symbols, as Tesseract is, can never be unloaded: it
// and the libraries it needs stay mapped, and the pages they were read into
// stay resident. Their read-only pages that are exactly the file's are handed
// back; nothing else changes, and a page needed again is read back in.
void releaseLibraryPages(const QSet<QByteArray>& mappedBefore) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return;
    struct Mapping {
        quintptr start = 0;
        quintptr end = 0;
        bool candidate = false;
        bool untouched = true;
    };
    Mapping mapping;
    const auto release = [](const Mapping& m) {
        if (m.candidate && m.untouched && m.end > m.start) {
            madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
        }
    };
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const qsizetype dash = line.indexOf('-');
        if (dash > 0 && (colon < 0 || dash < colon)) {
            // "start-end perms offset device inode path"
            release(mapping);
            const QList<QByteArray> fields = line.simplified().split(' ');
            const qsizetype path = line.indexOf('/');
            mapping = Mapping{};
            mapping.start = fields.value(0).split('-').value(0).toULongLong(nullptr, 16);
            mapping.end = fields.value(0).split('-').value(1).toULongLong(nullptr, 16);
            mapping.candidate = path >= 0 && !fields.value(1).contains('w') &&
                                !mappedBefore.contains(line.mid(path));
        } else if (line.startsWith("Anonymous:") || line.startsWith("Swap:")) {
            // Pages of its own (relocated, or swapped out) differ from the file.
            if (line.mid(colon + 1).simplified().split(' ').value(0) != "0") {
                mapping.untouched = false;
            }
        }
    }
    release(mapping);
}

}  // namespace

// Lives in the worker thread; loads the module, owns its reader and unloads
// it. Nothing else touches them.
class TextRecognizerModule::Worker : public QObject {
public:
    Worker(QString modulePath, QString languages, QString dataPath)
        : modulePath_(std::move(modulePath)),
          languages_(std::move(languages)),
          dataPath_(std::move(dataPath)) {}
    ~Worker() override { unload(); }

    QStringList read(const QImage& picture, int maxLines) {
        if (stop || !load()) return {};
        const QStringList lines = reader_->read(picture, maxLines, stop);
        // Most of the libraries' pages were needed to load them only, and
        // the rest come back from the page cache at the next reading.
        releaseLibraryPages(mappedBefore_);
        return lines;
    }

    void unload() {
        if (reader_ == nullptr && handle_ == nullptr) return;
        delete reader_;
        reader_ = nullptr;
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = nullptr;
        // What the engine and the module's libraries used goes back.
        malloc_trim(0);
        releaseLibraryPages(mappedBefore_);
    }

    // Set from the main thread: cut the reading under way short, skip the rest.
    std::atomic<bool> stop{false};

private:
    bool load() {
        if (reader_ != nullptr) return true;
        if (tried_) return false;
        tried_ = true;
        if (modulePath_.isEmpty()) {
            qCWarning(lcRecognizer)
                << "no text recognition module: screen details read titles only";
            return false;
        }
        mappedBefore_ = mappedFiles();
        handle_ = dlopen(QFile::encodeName(modulePath_).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            qCWarning(lcRecognizer)
                << "the text recognition module could not be loaded:" << dlerror();
            return false;
        }
        const auto make = reinterpret_cast<MakeTextReader>(dlsym(handle_, kMakeTextReader));
        if (make != nullptr) {
            const QByteArray languages = languages_.toUtf8();
            const QByteArray dataPath = QFile::encodeName(dataPath_);
            reader_ =
                make(languages.constData(), dataPath_.isEmpty() ? nullptr : dataPath.constData());
        }
        if (reader_ == nullptr) {
            qCWarning(lcRecognizer) << "the text recognition module gives no reader";
            unload();
            return false;
        }
        return true;
    }

    QString modulePath_;
    QString languages_;
    QString dataPath_;
    void* handle_ = nullptr;
    QSet<QByteArray> mappedBefore_;
    TextReader* reader_ = nullptr;
    bool tried_ = false;
};

TextRecognizerModule::TextRecognizerModule(QObject* parent)
    : TextRecognizerModule(Options(), parent) {}

TextRecognizerModule::TextRecognizerModule(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    liveModules().insert(this);
}

TextRecognizerModule::~TextRecognizerModule() {
    liveModules().remove(this);
    stop();
}

QStringList TextRecognizerModule::searchPath() {
    return moduleFolders();
}

QString TextRecognizerModule::modulePath() const {
    return findModule(QStringLiteral(TOLVI_OCR_MODULE), options_.folders);
}

bool TextRecognizerModule::moduleLoaded(const QString& path) {
    return isModuleLoaded(path);
}

void TextRecognizerModule::recognize(const QImage& picture, int maxLines, QObject* context,
                                     Done done) {
    if (abandoned_) return;
    // Details went off and on at once: let the last unloading finish first.
    if (stopping_) {
        thread_->wait();
        endThread();
    }
    if (thread_ == nullptr) {
        guardExit();
        thread_ = new QThread(this);
        thread_->setObjectName(QStringLiteral("text-recognition"));
        worker_ = new Worker(modulePath(), options_.languages, options_.dataPath);
        worker_->moveToThread(thread_);
        connect(
            thread_, &QThread::started, worker_,
            [] { setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kNiceness); },
            Qt::DirectConnection);
        const std::uint64_t count = ++threadCount_;
        connect(thread_, &QThread::finished, this, [this, count] {
            if (count == threadCount_ && stopping_) endThread();
        });
        thread_->start(QThread::LowPriority);
    }
    const std::uint64_t job = nextJob_++;
    pending_.insert(job, Pending{QPointer<QObject>(context), std::move(done)});
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_,
        [this, worker, job, picture, maxLines] {
            const QStringList lines = worker->read(picture, maxLines);
            QMetaObject::invokeMethod(
                this, [this, job, lines] { deliver(job, lines); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TextRecognizerModule::unload() {
    if (thread_ == nullptr || stopping_) return;
    stopping_ = true;
    Worker* worker = worker_;
    // After the recognitions already asked for; their results go out first.
    QMetaObject::invokeMethod(
        worker_,
        [worker] {
            worker->unload();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

void TextRecognizerModule::stop() {
    if (thread_ == nullptr || abandoned_) return;
    worker_->stop = true;
    pending_.clear();
    if (QCoreApplication::instance() == nullptr) {
        // Too late, among the process's last destructors: the module's
        // libraries may have torn their own state down already, so nothing of
        // theirs is touched; the thread only ends.
        abandon();
        return;
    }
    unload();
    thread_->wait();
    endThread();
}

void TextRecognizerModule::abandon() {
    if (abandoned_) return;
    abandoned_ = true;
    if (thread_ == nullptr) return;
    // The reading under way is cut short and nothing else starts; the
    // engine, the module and the thread's objects stay as they are.
    worker_->stop = true;
    thread_->quit();
    if (!thread_->wait(QDeadlineTimer(kExitWaitMs))) {
        // The engine is still loading or reading and the process is ending:
        // its libraries' teardown must not run beside it. End now, as the
        // application's own quit does, without any teardown.
        qCWarning(lcRecognizer) << "the text recognition did not stop; ending at once";
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
}

void TextRecognizerModule::endThread() {
    // The thread has ended: its worker can go, and the module with it.
    delete worker_;
    delete thread_;
    worker_ = nullptr;
    thread_ = nullptr;
    stopping_ = false;
    // What the ended thread kept for itself is free only now; giving it back
    // takes milliseconds, so not on this thread.
    std::thread([] { malloc_trim(0); }).detach();
}

void TextRecognizerModule::deliver(std::uint64_t job, const QStringList& lines) {
    const auto it = pending_.find(job);
    if (it == pending_.end()) return;
    const Pending pending = *it;
    pending_.erase(it);
    if (pending.context && pending.done) pending.done(lines);
}

}  // namespace tolvi
