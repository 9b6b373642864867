#include "Linux/Updater/FeedUpdater.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>

#include "Core/Sha256.h"
#include "Linux/Updater/UpdateInstaller.h"

Q_LOGGING_CATEGORY(lcUpdates, "updates")

namespace tolvi {

using vorodudov::Instant;

namespace {

constexpr qint64 kReadBuffer = 1 << 20;

QByteArray readSmall(const PrivateFolder& folder, const QString& name, qint64 limit) {
    const auto file = folder.openRead(name, limit);
    return file ? file->readAll() : QByteArray();
}

const char* const kKeptSuffixes[] = {".tar", ".json", ".json.minisig"};

}  // namespace

// A verified update in the cache: its signed feed and, where it was just
// checked, the archive held open, so that the bytes installed are the ones
// that were hashed.
struct FeedUpdater::Kept {
    UpdateFeed feed;
    std::shared_ptr<QFile> archive;
};

struct FeedUpdater::Download {
    explicit Download(PrivateFolder folder) : folder(std::move(folder)) {}
    PrivateFolder folder;
    UpdateFeed feed;
    QByteArray feedBytes;
    QByteArray signature;
    std::unique_ptr<QFile> file;
    vorodudov::Sha256 hash;
    qint64 received = 0;
    bool failed = false;
};

FeedUpdater::FeedUpdater(Services services, UpdateDelegate& delegate, QObject* parent)
    : UpdateController(parent), services_(std::move(services)), delegate_(delegate) {
    if (services_.arch.isEmpty()) services_.arch = QSysInfo::currentCpuArchitecture();
    if (!services_.files) services_.files = std::make_shared<InstallerFiles>();
    cache_ = services_.cacheFolder;
    if (cache_.isEmpty()) {
        cache_ = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                 QStringLiteral("/tolvi/updates");
    }
    // One timer for every check; no other wake-ups.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { check(false); });
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FeedUpdater::installOnQuit);
}

FeedUpdater::~FeedUpdater() {
    // Transfers still under way end without calling back into a half-gone updater.
    for (const QPointer<vorodudov::HttpReply>& reply : std::as_const(replies_)) {
        if (!reply) continue;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

Instant FeedUpdater::now() const {
    return services_.clock ? services_.clock->now() : Instant::now();
}

void FeedUpdater::setCanCheck(bool value) {
    if (canCheck_ == value) return;
    canCheck_ = value;
    emit canCheckForUpdatesChanged();
}

void FeedUpdater::start() {
    if (started_) return;
    started_ = true;
    // Before anything else: an install cut short is undone.
    UpdateInstaller installer(services_.prefix, services_.files);
    if (!installer.recover()) qCWarning(lcUpdates) << "An unfinished update could not be undone";

    // A verified download that was never installed (the session ended before
    // the application could quit) goes in now, before the first window.
    std::optional<Kept> kept;
    if (auto folder = openCache()) {
        std::optional<UpdateVersion> best;
        for (const QString& name : folder->entries()) {
            if (!name.endsWith(QLatin1String(".tar"))) continue;
            const auto version = UpdateVersion::parse(name.chopped(4));
            if (version && (!best || *version > *best)) {
                if (auto found = keptUpdate(*folder, version->text())) {
                    kept = Kept{found->feed, nullptr};
                    best = version;
                }
            }
        }
        removeAllBut(*folder, kept ? kept->feed.version.text() : QString());
    }
    if (kept) {
        ready_ = std::make_unique<Kept>(std::move(*kept));
        if (install()) {
            if (services_.release) services_.release();
            if (services_.reexec) services_.reexec(services_.prefix + QStringLiteral("/bin/tolvi"));
            qCWarning(lcUpdates) << "The updated application could not be started";
        } else {
            offer();
        }
    }
    setCanCheck(true);
    scheduleAt(now() + double(services_.firstCheckDelay.count()) / 1000.0);
}

std::optional<PrivateFolder> FeedUpdater::openCache() {
    PrivateFolder folder(cache_);
    if (folder.valid()) return folder;
    // Said once: every check of the run would say it again.
    if (!cacheRefusalTold_) {
        cacheRefusalTold_ = true;
        qCWarning(lcUpdates).noquote()
            << QStringLiteral(
                   "Updates are not downloaded or installed: the update folder %1 is "
                   "refused, as %2. It must be a folder of this user with mode 700.")
                   .arg(cache_, folder.refusal());
    }
    return std::nullopt;
}

void FeedUpdater::scheduleAt(Instant due) {
    due_ = due;
    const double seconds =
        std::max(0.0, due_.secondsSinceReference() - now().secondsSinceReference());
    timer_.start(std::chrono::milliseconds(qint64(std::min(seconds, 30.0 * 24 * 3600) * 1000)));
}

void FeedUpdater::resynchronizeSchedule() {
    if (timer_.isActive()) scheduleAt(due_);
}

qint64 FeedUpdater::nextCheckIn() const {
    return timer_.isActive() ? timer_.interval() : -1;
}

void FeedUpdater::checkForUpdates() {
    if (!canCheck_) return;
    check(true);
}

vorodudov::HttpRequest FeedUpdater::request(const QUrl& url) const {
    vorodudov::HttpRequest request;
    request.url = url;
    request.maxRedirects = 3;
    request.transferTimeoutMs = int(services_.transferTimeout.count());
    // The bytes as they were signed: no transparent decompression.
    request.headers = {{"Accept-Encoding", "identity"},
                       {"User-Agent", QStringLiteral("Tolvi/%1").arg(services_.running.text()).toUtf8()}};
    return request;
}

vorodudov::HttpReply* FeedUpdater::get(const QUrl& url) {
    vorodudov::HttpReply* reply = services_.http->get(request(url));
    replies_.removeIf([](const QPointer<vorodudov::HttpReply>& kept) { return kept.isNull(); });
    replies_.append(reply);
    return reply;
}

void FeedUpdater::fetch(const QUrl& url, qint64 limit,
                        std::function<void(std::optional<QByteArray>)> done) {
    if (!services_.http) return done(std::nullopt);
    vorodudov::HttpReply* reply = get(url);
    auto body = std::make_shared<QByteArray>();
    auto refused = std::make_shared<bool>(false);
    auto refuse = [reply, refused] {
        *refused = true;
        reply->abort();
    };
    connect(reply, &vorodudov::HttpReply::metaDataChanged, this, [reply, limit, refuse] {
        if (reply->contentLength() > limit) refuse();
    });
    connect(reply, &vorodudov::HttpReply::readyRead, this, [reply, body, limit, refused, refuse] {
        if (*refused) return;
        if (body->size() + reply->bytesAvailable() > limit) return refuse();
        body->append(reply->readAll());
    });
    connect(reply, &vorodudov::HttpReply::finished, this, [reply, body, limit, refused, done] {
        reply->deleteLater();
        if (!*refused && reply->error() == vorodudov::HttpReply::noError &&
            reply->status() == 200) {
            body->append(reply->readAll());
            if (body->size() <= limit) return done(*body);
        }
        qCWarning(lcUpdates).noquote()
            << "Could not read" << reply->url().toDisplayString() << "-"
            << (*refused ? QStringLiteral("larger than expected") : reply->errorString());
        done(std::nullopt);
    });
}

void FeedUpdater::check(bool userAsked) {
    if (busy_) return;
    busy_ = true;
    timer_.stop();
    checkStarted_ = now();
    setCanCheck(false);
    // The address is used as it was given: QUrl would lowercase its scheme.
    fetch(QUrl(services_.feedUrl), kMaxFeedSize, [this, userAsked](std::optional<QByteArray> feed) {
        if (!feed) return checkFailed(userAsked);
        fetch(QUrl(services_.feedUrl + QStringLiteral(".minisig")), kMaxSignatureSize,
              [this, userAsked, feed](std::optional<QByteArray> signature) {
                  if (!signature) return checkFailed(userAsked);
                  checked(*feed, *signature, userAsked);
              });
    });
}

void FeedUpdater::checked(const QByteArray& feedBytes, const QByteArray& signature,
                          bool userAsked) {
    // Nothing of the feed is read before its signature holds.
    const auto verdict = Minisign::verify(services_.publicKey, feedBytes, signature);
    if (verdict != Minisign::Failure::none) {
        qCWarning(lcUpdates) << "The update feed's signature does not verify:" << int(verdict);
        return checkFailed(userAsked);
    }
    const auto feed = UpdateFeed::parse(feedBytes);
    if (!feed) {
        qCWarning(lcUpdates) << "The update feed is not one we read";
        return checkFailed(userAsked);
    }
    if (feed->arch != services_.arch || feed->version <= services_.running) {
        if (userAsked && services_.showOutcome) services_.showOutcome(CheckOutcome::upToDate);
        return finishCheck();
    }
    if (ready_ && feed->version <= ready_->feed.version) {
        // Downloaded already. Only the user's own check offers it again: a
        // scheduled one would bring back a prompt the user closed, every day.
        if (userAsked) offer();
        return finishCheck();
    }
    auto folder = openCache();
    if (!folder) return checkFailed(userAsked);
    download(std::move(*folder), *feed, feedBytes, signature);
}

void FeedUpdater::checkFailed(bool userAsked) {
    delegate_.didAbortWithError();
    if (userAsked && services_.showOutcome) services_.showOutcome(CheckOutcome::failed);
    finishCheck();
}

void FeedUpdater::finishCheck() {
    busy_ = false;
    setCanCheck(true);
    scheduleAt(checkStarted_ + double(services_.checkPeriod.count()) / 1000.0);
}

void FeedUpdater::download(PrivateFolder folder, const UpdateFeed& feed,
                           const QByteArray& feedBytes, const QByteArray& signature) {
    delegate_.willDownloadUpdate();
    // The folder stays open until the download ends: whatever happens to its
    // path meanwhile, the files go where they were checked to go.
    download_ = std::make_unique<Download>(std::move(folder));
    Download& d = *download_;
    d.feed = feed;
    d.feedBytes = feedBytes;
    d.signature = signature;
    d.file = d.folder.create(feed.version.text() + QLatin1String(".part"));
    if (!d.file) return downloadFailed();

    if (!services_.http) return downloadFailed();
    vorodudov::HttpReply* reply = get(QUrl(feed.url));
    // Streamed to the disk: memory stays flat whatever the size.
    reply->setReadBufferSize(kReadBuffer);
    auto refuse = [this, reply] {
        download_->failed = true;
        reply->abort();
    };
    connect(reply, &vorodudov::HttpReply::metaDataChanged, this, [this, reply, refuse] {
        const qint64 declared = reply->contentLength();
        if (declared >= 0 && declared != download_->feed.size) refuse();
    });
    connect(reply, &vorodudov::HttpReply::readyRead, this, [this, reply, refuse] {
        Download& d = *download_;
        if (d.failed) return;
        const QByteArray chunk = reply->readAll();
        d.received += chunk.size();
        if (d.received > d.feed.size) return refuse();
        d.hash.add(chunk);
        if (d.file->write(chunk) != chunk.size()) refuse();
    });
    connect(reply, &vorodudov::HttpReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (download_->failed || reply->error() != vorodudov::HttpReply::noError ||
            reply->status() != 200) {
            qCWarning(lcUpdates).noquote()
                << "Could not download the update -"
                << (download_->failed ? QStringLiteral("refused") : reply->errorString());
            return downloadFailed();
        }
        downloadFinished();
    });
}

void FeedUpdater::downloadFinished() {
    Download& d = *download_;
    const QString base = d.feed.version.text();
    const bool flushed = d.file->flush() && ::fsync(d.file->handle()) == 0;
    d.file->close();
    if (!flushed || d.received != d.feed.size || d.hash.hexDigest() != d.feed.sha256) {
        qCWarning(lcUpdates) << "The downloaded update does not match its feed";
        return downloadFailed();
    }
    if (!d.folder.write(base + QLatin1String(".json"), d.feedBytes) ||
        !d.folder.write(base + QLatin1String(".json.minisig"), d.signature) ||
        !d.folder.rename(base + QLatin1String(".part"), base + QLatin1String(".tar")) ||
        !d.folder.sync())
        return downloadFailed();

    // Only the newest update is kept.
    removeAllBut(d.folder, d.feed.version.text());
    ready_ = std::make_unique<Kept>(Kept{d.feed, nullptr});
    installed_ = false;
    download_.reset();
    finishCheck();
    offer();
}

void FeedUpdater::downloadFailed() {
    if (download_) {
        if (download_->file) download_->file->close();
        download_->folder.remove(download_->feed.version.text() + QLatin1String(".part"));
        download_.reset();
    }
    delegate_.failedToDownloadUpdate();
    finishCheck();
}

void FeedUpdater::offer() {
    delegate_.willInstallUpdateOnQuit([self = QPointer<FeedUpdater>(this)] {
        if (self) self->installNow();
    });
}

void FeedUpdater::removeAllBut(PrivateFolder& folder, const QString& version) {
    QStringList keep;
    if (!version.isEmpty()) {
        for (const char* suffix : kKeptSuffixes) keep << version + QLatin1String(suffix);
    }
    for (const QString& name : folder.entries()) {
        if (!keep.contains(name)) folder.remove(name);
    }
}

std::optional<FeedUpdater::Kept> FeedUpdater::keptUpdate(const PrivateFolder& folder,
                                                         const QString& version) const {
    const QByteArray feedBytes = readSmall(folder, version + QLatin1String(".json"), kMaxFeedSize);
    const QByteArray signature =
        readSmall(folder, version + QLatin1String(".json.minisig"), kMaxSignatureSize);
    if (Minisign::verify(services_.publicKey, feedBytes, signature) != Minisign::Failure::none)
        return std::nullopt;
    auto feed = UpdateFeed::parse(feedBytes);
    if (!feed || feed->version.text() != version || feed->version <= services_.running ||
        feed->arch != services_.arch)
        return std::nullopt;
    // Hashed through the descriptor the installer then reads.
    std::shared_ptr<QFile> archive =
        folder.openRead(version + QLatin1String(".tar"), UpdateFeed::kMaxItemSize);
    if (!archive || archive->size() != feed->size ||
        vorodudov::Sha256::ofRest(*archive) != feed->sha256 || !archive->seek(0))
        return std::nullopt;
    return Kept{*feed, std::move(archive)};
}

bool FeedUpdater::install() {
    if (installed_) return true;
    if (!ready_) return false;
    auto folder = openCache();
    if (!folder) return false;
    // The archive is checked again: it has waited in the cache since.
    const auto kept = keptUpdate(*folder, ready_->feed.version.text());
    if (!kept) {
        qCWarning(lcUpdates) << "The downloaded update is gone or changed";
        return false;
    }
    if (services_.verified) services_.verified();
    UpdateInstaller installer(services_.prefix, services_.files);
    const auto result = installer.install(*kept->archive, kept->feed.size);
    if (result != UpdateInstaller::Result::installed) {
        qCWarning(lcUpdates).noquote() << "The update was not installed:" << installer.error();
        // An archive we refuse now is refused every time: it is dropped.
        if (result == UpdateInstaller::Result::refused) removeAllBut(*folder, {});
        return false;
    }
    installed_ = true;
    removeAllBut(*folder, {});
    return true;
}

void FeedUpdater::installNow() {
    if (services_.persist) services_.persist();
    // A failure leaves the application running; it tries again when it quits.
    if (!install()) return;
    if (services_.release) services_.release();
    if (services_.startDetached)
        services_.startDetached(services_.prefix + QStringLiteral("/bin/tolvi"));
    if (services_.quit) services_.quit();
}

void FeedUpdater::installOnQuit() {
    if (!ready_ || installed_ || quitInstallTried_) return;
    quitInstallTried_ = true;
    install();
}

}  // namespace tolvi
