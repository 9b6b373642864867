#include "Linux/Platform/Tesseract/TesseractRecognizer.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QThread>
#include <memory>

namespace tolvi {

Q_LOGGING_CATEGORY(lcRecognizer, "text-recognition")

namespace {

// Below the desktop's own work: a background reading must never be felt.
constexpr int kNiceness = 10;

}  // namespace

// Lives in the worker thread and owns the engine; nothing else touches it.
class TesseractRecognizer::Worker : public QObject {
public:
    Worker(QString languages, QString dataPath)
        : languages_(std::move(languages)), dataPath_(std::move(dataPath)) {}

    QStringList recognize(const QImage& picture, int maxLines) {
        QStringList lines;
        if (picture.isNull() || maxLines <= 0 || !load()) return lines;
        const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
        api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
        // Screen text: about the size of print scanned at this resolution.
        api_->SetSourceResolution(144);
        if (api_->Recognize(nullptr) == 0) {
            std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
            if (it) {
                do {
                    if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
                    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                    if (!text) continue;
                    const QString line = QString::fromUtf8(text.get()).trimmed();
                    if (!line.isEmpty()) lines << line;
                } while (lines.size() < maxLines && it->Next(tesseract::RIL_TEXTLINE));
            }
        } else {
            qCDebug(lcRecognizer) << "recognition failed";
        }
        api_->Clear();
        return lines;
    }

    void unload() {
        if (!api_) return;
        api_->End();
        api_.reset();
        // The dictionaries outlive the engine in a cache of their own.
        tesseract::TessBaseAPI::ClearPersistentCache();
        // The language data is tens of megabytes; hand the freed pages back.
        malloc_trim(0);
    }

    ~Worker() override { unload(); }

private:
    bool load() {
        if (api_) return true;
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        const QByteArray path = dataPath_.toLocal8Bit();
        const QByteArray languages = languages_.toLatin1();
        if (api->Init(dataPath_.isEmpty() ? nullptr : path.constData(), languages.constData(),
                      tesseract::OEM_DEFAULT) != 0) {
            qCWarning(lcRecognizer)
                << "the language data for" << languages_ << "could not be loaded";
            return false;
        }
        api->SetPageSegMode(tesseract::PSM_AUTO);
        api->SetVariable("preserve_interword_spaces", "1");
        api->SetVariable("debug_file", "/dev/null");
        api_ = std::move(api);
        return true;
    }

    QString languages_;
    QString dataPath_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool warned_ = false;
};

TesseractRecognizer::TesseractRecognizer(QString languages, QString dataPath, QObject* parent)
    : QObject(parent), languages_(std::move(languages)), dataPath_(std::move(dataPath)) {}

TesseractRecognizer::~TesseractRecognizer() {
    if (!thread_) return;
    thread_->quit();
    thread_->wait();
    delete worker_;
}

void TesseractRecognizer::recognize(const QImage& picture, int maxLines, QObject* context,
                                    Done done) {
    if (!thread_) {
        thread_ = new QThread(this);
        thread_->setObjectName(QStringLiteral("text-recognition"));
        worker_ = new Worker(languages_, dataPath_);
        worker_->moveToThread(thread_);
        connect(
            thread_, &QThread::started, worker_,
            [] { setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kNiceness); },
            Qt::DirectConnection);
        thread_->start(QThread::LowPriority);
    }
    mayBeLoaded_ = true;
    const std::uint64_t job = nextJob_++;
    pending_.insert(job, Pending{QPointer<QObject>(context), std::move(done)});
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_,
        [this, worker, job, picture, maxLines] {
            const QStringList lines = worker->recognize(picture, maxLines);
            QMetaObject::invokeMethod(
                this, [this, job, lines] { deliver(job, lines); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TesseractRecognizer::unload() {
    if (!mayBeLoaded_) return;
    mayBeLoaded_ = false;
    Worker* worker = worker_;
    // After any recognition already asked for.
    QMetaObject::invokeMethod(
        worker_, [worker] { worker->unload(); }, Qt::QueuedConnection);
}

void TesseractRecognizer::deliver(std::uint64_t job, const QStringList& lines) {
    const auto it = pending_.find(job);
    if (it == pending_.end()) return;
    const Pending pending = *it;
    pending_.erase(it);
    if (pending.context && pending.done) pending.done(lines);
}

}  // namespace tolvi
