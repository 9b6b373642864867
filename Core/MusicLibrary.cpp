#include "Core/MusicLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "Core/AppLanguage.h"

namespace vorodudov {

namespace {

// Manifest sizes are only known to be positive: their sum stops at the
// largest number instead of overflowing.
std::int64_t addBytes(std::int64_t sum, std::int64_t bytes) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(sum, bytes, &result)) {
        return bytes > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

// Where the remote store offers a file: "objects/" and its name below the base address.
QUrl objectURL(QUrl base, const QString& objectName) {
    QString path = base.path();
    if (!path.endsWith(u'/')) path += u'/';
    base.setPath(path + QStringLiteral("objects/") + objectName);
    return base;
}

}  // namespace

QString MusicLibrary::Failure::key() const {
    switch (value_) {
        case unavailable:
            return QStringLiteral("Music downloads aren't available yet.");
        case invalidResponse:
            return QStringLiteral(
                "Couldn't download the playlist. Check your connection and try again.");
        case damagedFile:
            return QStringLiteral("The download was incomplete. Please try again.");
    }
    return {};
}

QString MusicLibrary::Failure::description() const {
    return coreText(key());
}

MusicLibrary::Error MusicLibrary::Error::cancelled() {
    return {Kind::cancelled, {}, HttpReply::operationCanceled, {}};
}

QString MusicLibrary::Error::description() const {
    if (kind == Kind::failure) return failure.description();
    if (kind == Kind::cancelled && detail.isEmpty()) return QStringLiteral("Operation canceled");
    return detail;
}

bool MusicLibrary::Error::operator==(const Error& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::failure:
            return failure == other.failure;
        case Kind::cancelled:
            return true;
        case Kind::network:
            return code == other.code;
        case Kind::fileSystem:
            return detail == other.detail;
    }
    return false;
}

// One download: fetches its paths one after another on the main thread and
// reports once, in a queued call, so no caller is re-entered. A file is written
// to a hidden temporary file in the music folder, checked whole against its
// size and digest, and only then renamed over its content name.
class MusicTransfer : public QObject {
public:
    MusicTransfer(MusicLibrary* library, QStringList paths, QUrl base, QUuid request,
                  MusicLibrary::Completion done)
        : QObject(library),
          library_(library),
          paths_(std::move(paths)),
          base_(std::move(base)),
          request_(request),
          done_(std::move(done)) {
        for (const QString& path : paths_) {
            total_ = addBytes(total_, library_->manifest_.value(path).bytes);
        }
        total_ = std::max<std::int64_t>(total_, 1);
    }

    // Only with the store: the reply must not run on for nobody.
    ~MusicTransfer() override {
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
            reply_->deleteLater();
        }
    }

    void start() {
        QMetaObject::invokeMethod(
            this, [this] { run(); }, Qt::QueuedConnection);
    }

    void cancel() {
        if (cancelled_ || ended_) return;
        cancelled_ = true;
        if (reply_) endFile(MusicLibrary::Error::cancelled());
    }

private:
    using Error = MusicLibrary::Error;

    void run() {
        if (cancelled_) return end(Error::cancelled());
        if (!QDir().mkpath(library_->directory_)) {
            return end(Error::fileSystem(
                QStringLiteral("Cannot create the folder %1").arg(library_->directory_)));
        }
        next();
    }

    void next() {
        while (!ended_) {
            if (cancelled_) return end(Error::cancelled());
            if (index_ >= paths_.size()) return end(std::nullopt);
            const QString& path = paths_[index_];
            const auto found = library_->manifest_.constFind(path);
            if (found == library_->manifest_.constEnd()) {
                return end(Error::store(MusicLibrary::Failure::unavailable));
            }
            asset_ = *found;
            if (!library_->localURL(path)) return fetch(path);
            advance();
        }
    }

    void advance() {
        // A reader told of the new file may have cancelled this download:
        // its progress is not this download's to set any more.
        if (cancelled_) return;
        completed_ = addBytes(completed_, asset_.bytes);
        library_->setProgress(double(completed_) / double(total_));
        ++index_;
    }

    void fetch(const QString& path) {
        temp_ = std::make_unique<QTemporaryFile>(library_->directory_ +
                                                 QStringLiteral("/.download-XXXXXX"));
        if (!temp_->open()) {
            const QString reason = temp_->errorString();
            temp_.reset();
            return end(Error::fileSystem(reason));
        }
        received_ = 0;
        HttpRequest request;
        request.url = objectURL(base_, asset_.objectName(path));
        request.transferTimeoutMs = 60'000;
        reply_ = library_->network_->get(request);
        connect(reply_, &HttpReply::metaDataChanged, this, [this] {
            if (rejectsStatus(false)) rejectStatus();
        });
        connect(reply_, &HttpReply::readyRead, this, [this] { receive(); });
        connect(reply_, &HttpReply::finished, this, [this] { received(); });
    }

    // A status other than 200 (a redirect on its way excepted, unless `final`).
    bool rejectsStatus(bool final) const {
        const int code = reply_->status();
        if (code == 0) return final;
        if (code == 200) return false;
        return final || code < 300 || code > 399;
    }

    // Qt reports an error status itself in a queued call: the reply is not
    // aborted under it but dropped, which ends its transfer all the same.
    void rejectStatus() { endFile(Error::store(MusicLibrary::Failure::invalidResponse), false); }

    void receive() {
        if (rejectsStatus(false)) return rejectStatus();
        const QByteArray data = reply_->readAll();
        received_ += data.size();
        // More than the manifest says can only be a wrong file: stop at once.
        if (received_ > asset_.bytes) {
            return endFile(Error::store(MusicLibrary::Failure::damagedFile));
        }
        if (temp_->write(data) != data.size()) endFile(Error::fileSystem(temp_->errorString()));
    }

    void received() {
        if (cancelled_) return endFile(Error::cancelled());
        const int error = reply_->error();
        const int status = reply_->status();
        // A redirect that could not be followed (a loop, a host that does not
        // answer) is a transport error, whatever status came before it.
        const bool redirected = status >= 300 && status < 400;
        const bool httpAnswered = status != 0 && !(redirected && error != HttpReply::noError);
        // An HTTP error status is the store's failure, not a transport error.
        if (httpAnswered && rejectsStatus(true)) {
            return endFile(Error::store(MusicLibrary::Failure::invalidResponse));
        }
        if (error != HttpReply::noError) {
            return endFile(Error::network(error, reply_->errorString()));
        }
        if (rejectsStatus(true)) {
            return endFile(Error::store(MusicLibrary::Failure::invalidResponse));
        }
        receive();
        if (!reply_) return;  // receive() ended the file
        if (!temp_->flush()) return endFile(Error::fileSystem(temp_->errorString()));
        const QString written = temp_->fileName();
        temp_->close();

        // What is on disk is what gets checked.
        QString reason;
        const auto digest = MusicAsset::digestOfFile(written, &reason);
        if (!digest) return endFile(Error::fileSystem(reason));
        if (digest->bytes != asset_.bytes || digest->sha256 != asset_.sha256) {
            return endFile(Error::store(MusicLibrary::Failure::damagedFile));
        }
        const QString path = paths_[index_];
        const QString destination = library_->localPath(path, asset_);
        // rename() replaces an old file at the destination in one step.
        if (std::rename(QFile::encodeName(written).constData(),
                        QFile::encodeName(destination).constData()) != 0) {
            return endFile(Error::fileSystem(QString::fromLocal8Bit(std::strerror(errno))));
        }
        temp_->setAutoRemove(false);
        endFile(std::nullopt);
        library_->insertAvailable(path);
        advance();
        next();
    }

    // Ends the current file: the reply is dropped and the temporary file deleted.
    void endFile(std::optional<Error> error, bool abort = true) {
        if (reply_) {
            HttpReply* reply = std::exchange(reply_, nullptr);
            reply->disconnect(this);
            if (abort && reply->isRunning()) reply->abort();
            reply->deleteLater();
        }
        temp_.reset();
        if (error) end(std::move(error));
    }

    void end(std::optional<Error> error) {
        if (ended_) return;
        ended_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, error = std::move(error)] {
                library_->finishTransfer(request_, error, done_);
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    MusicLibrary* library_;
    QStringList paths_;
    QUrl base_;
    QUuid request_;
    MusicLibrary::Completion done_;
    std::int64_t total_ = 0;
    std::int64_t completed_ = 0;
    qsizetype index_ = 0;
    MusicAsset asset_;
    HttpReply* reply_ = nullptr;
    std::unique_ptr<QTemporaryFile> temp_;
    std::int64_t received_ = 0;
    bool cancelled_ = false;
    bool ended_ = false;
};

MusicLibrary::MusicLibrary(const QMap<QString, MusicAsset>& manifest,
                           const std::optional<QUrl>& baseURL, const QString& directory,
                           Http* network, AddressRule rule, QObject* parent)
    : QObject(parent), directory_(directory), network_(network) {
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        if (it.value().isValid(it.key())) manifest_.insert(it.key(), it.value());
    }
    if (baseURL && acceptsBaseURL(*baseURL, rule)) baseURL_ = *baseURL;
    // Only the size is compared here; the digest was checked when the file came in.
    for (auto it = manifest_.cbegin(); it != manifest_.cend(); ++it) {
        const QFileInfo info(localPath(it.key(), it.value()));
        if (info.isFile() && info.size() == it.value().bytes) available_.insert(it.key());
    }
}

MusicLibrary::~MusicLibrary() = default;

QString MusicLibrary::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Tolvi/Music");
}

bool MusicLibrary::acceptsBaseURL(const QUrl& url, AddressRule rule) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (rule != AddressRule::httpsOrLoopbackHttp || url.scheme() != QLatin1String("http")) {
        return false;
    }
    const QByteArray host = url.host().toLatin1();
    if (host == "localhost") return true;
    // 127.0.0.0/8, ::1 and IPv4 loopback mapped into IPv6.
    unsigned char address[16];
    if (inet_pton(AF_INET, host.constData(), address) == 1) return address[0] == 127;
    if (inet_pton(AF_INET6, host.constData(), address) != 1) return false;
    static const unsigned char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(address, loopback6, 16) == 0 ||
           (std::memcmp(address, mapped, 12) == 0 && address[12] == 127);
}

QString MusicLibrary::localPath(const QString& path, const MusicAsset& asset) const {
    // Named only by the validated digest and extension, never by the path itself.
    return directory_ + QLatin1Char('/') + asset.objectName(path);
}

namespace {
const QString kAudioFolder = QStringLiteral("audio/");
}  // namespace

QString MusicLibrary::audioPath(const LoopTrack& track) {
    return kAudioFolder + track.file;
}

QStringList MusicLibrary::paths(const QList<LoopTrack>& tracks) {
    QStringList result;
    for (const LoopTrack& track : tracks) {
        if (!track.isDownloadable()) continue;
        result.append(audioPath(track));
        if (track.cover) result.append(QStringLiteral("covers/") + *track.cover + ".jpg");
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

bool MusicLibrary::contains(const LoopTrack& track) const {
    return !track.isDownloadable() || available_.contains(audioPath(track));
}

std::optional<QUrl> MusicLibrary::remoteURL(const QString& path) const {
    const auto found = manifest_.constFind(path);
    if (!baseURL_ || found == manifest_.constEnd()) return std::nullopt;
    return objectURL(*baseURL_, found->objectName(path));
}

std::optional<QUrl> MusicLibrary::localURL(const QString& path) {
    const auto found = manifest_.constFind(path);
    if (!available_.contains(path) || found == manifest_.constEnd()) return std::nullopt;
    const QString local = localPath(path, *found);
    if (QFileInfo::exists(local)) return QUrl::fromLocalFile(local);
    removeAvailable(path);
    return std::nullopt;
}

std::optional<MusicLibrary::Error> MusicLibrary::remove(const QList<LoopTrack>& tracks) {
    cancel();
    for (const QString& path : paths(tracks)) {
        const auto found = manifest_.constFind(path);
        if (found == manifest_.constEnd()) continue;
        QFile file(localPath(path, *found));
        if (file.exists() && !file.remove()) return Error::fileSystem(file.errorString());
        removeAvailable(path);
    }
    return std::nullopt;
}

void MusicLibrary::cancel() {
    if (MusicTransfer* task = task_.data()) task->cancel();
    task_ = nullptr;
    requestID_.reset();
    setDownloading(std::nullopt);
    setProgress(0);
}

QStringList MusicLibrary::downloadPaths(const QList<LoopTrack>& tracks) const {
    QStringList result;
    for (const QString& path : paths(tracks)) {
        if (path.startsWith(kAudioFolder) || manifest_.contains(path)) result.append(path);
    }
    return result;
}

void MusicLibrary::download(SoundGroup group, const QList<LoopTrack>& tracks, Completion done) {
    cancel();
    const QStringList wanted = downloadPaths(tracks);
    if (wanted.isEmpty()) {
        if (done) done(std::nullopt);
        return;
    }
    const bool listed = std::all_of(wanted.cbegin(), wanted.cend(),
                                    [&](const QString& path) { return manifest_.contains(path); });
    if (!baseURL_ || !listed || !network_) {
        if (done) done(Error::store(Failure::unavailable));
        return;
    }
    const QUuid request = QUuid::createUuid();
    requestID_ = request;
    setDownloading(group);
    setProgress(0);
    auto* transfer = new MusicTransfer(this, wanted, *baseURL_, request, std::move(done));
    task_ = transfer;
    transfer->start();
}

bool MusicLibrary::isComplete(const QList<LoopTrack>& tracks) const {
    const QStringList wanted = downloadPaths(tracks);
    return std::all_of(wanted.cbegin(), wanted.cend(),
                       [&](const QString& path) { return available_.contains(path); });
}

std::int64_t MusicLibrary::bytes(const QList<LoopTrack>& tracks, bool missingOnly) const {
    std::int64_t total = 0;
    for (const QString& path : paths(tracks)) {
        if (missingOnly && available_.contains(path)) continue;
        total = addBytes(total, manifest_.value(path).bytes);
    }
    return total;
}

void MusicLibrary::insertAvailable(const QString& path) {
    available_.insert(path);
    emit availableChanged();
}

void MusicLibrary::removeAvailable(const QString& path) {
    available_.remove(path);
    emit availableChanged();
}

void MusicLibrary::setDownloading(std::optional<SoundGroup> group) {
    if (downloading_ == group) return;
    downloading_ = group;
    emit downloadingChanged();
}

void MusicLibrary::setProgress(double value) {
    if (progress_ == value) return;
    progress_ = value;
    emit progressChanged();
}

void MusicLibrary::finishTransfer(const QUuid& request, std::optional<Error> error,
                                  const Completion& done) {
    // A later download or a cancel() owns the state now.
    if (requestID_ == request) {
        task_ = nullptr;
        requestID_.reset();
        setDownloading(std::nullopt);
    }
    if (done) done(std::move(error));
}

}  // namespace vorodudov
