#include "MusicLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <algorithm>

#include "AppLanguage.h"

namespace vorodudov {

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
    return {Kind::cancelled, {}, int(QNetworkReply::OperationCanceledError), {}};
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

MusicLibrary::MusicLibrary(const QMap<QString, MusicAsset>& manifest,
                           const std::optional<QUrl>& baseURL, const QString& directory,
                           QNetworkAccessManager* session, AddressRule rule, QObject* parent)
    : QObject(parent), directory_(directory), session_(session) {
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
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString MusicLibrary::localPath(const QString& path, const MusicAsset& asset) const {
    // Named only by the validated digest and extension, never by the path itself.
    return directory_ + QLatin1Char('/') + asset.objectName(path);
}

QStringList MusicLibrary::paths(const QList<LoopTrack>& tracks) {
    QStringList result;
    for (const LoopTrack& track : tracks) {
        if (!track.isDownloadable()) continue;
        result.append(QStringLiteral("audio/") + track.file);
        if (track.cover) result.append(QStringLiteral("covers/") + *track.cover + ".jpg");
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

bool MusicLibrary::contains(const LoopTrack& track) const {
    return !track.isDownloadable() || available_.contains(QStringLiteral("audio/") + track.file);
}

std::optional<QUrl> MusicLibrary::remoteURL(const QString& path) const {
    const auto found = manifest_.constFind(path);
    if (!baseURL_ || found == manifest_.constEnd()) return std::nullopt;
    QUrl url = *baseURL_;
    QString base = url.path();
    if (!base.endsWith(u'/')) base += u'/';
    url.setPath(base + QStringLiteral("objects/") + found->objectName(path));
    return url;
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
    // Filled in with the transfer.
    requestID_.reset();
    setDownloading(std::nullopt);
    setProgress(0);
}

QStringList MusicLibrary::downloadPaths(const QList<LoopTrack>& tracks) const {
    QStringList result;
    for (const QString& path : paths(tracks)) {
        if (path.startsWith(QLatin1String("audio/")) || manifest_.contains(path))
            result.append(path);
    }
    return result;
}

void MusicLibrary::download(SoundGroup, const QList<LoopTrack>&, Completion done) {
    cancel();
    if (done) done(Error::store(Failure::unavailable));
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
        total += manifest_.value(path).bytes;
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

void MusicLibrary::finishTransfer(const QUuid&, std::optional<Error>, const Completion&) {}

}  // namespace vorodudov
