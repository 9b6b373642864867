#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Core/Http.h"
#include "Core/Instant.h"
#include "Linux/Updater/InstallerFiles.h"
#include "Linux/Updater/Minisign.h"
#include "Linux/Updater/PrivateFolder.h"
#include "Linux/Updater/UpdateController.h"
#include "Linux/Updater/UpdateFeed.h"
#include "Linux/Updater/UpdateVersion.h"

class QFile;

namespace tolvi {

// Tolvi's own update controller. It reads a small JSON feed and its minisign
// signature over https, checks the signature before it reads a byte of the
// feed, downloads the offered archive into the cache with its size and
// SHA-256 checked against the signed feed, and installs it into the
// installation prefix when the application quits or when asked to at once.
// The cache is used only while it is a private folder of this user, and an
// archive is installed from the very descriptor its digest was taken from.
//
// Checks run 60 seconds after start, then every 24 hours of wall-clock time,
// and when the user asks. At start, before anything else, an install cut
// short is undone; then a downloaded update that is still valid is installed
// and the new version started in place of this process (at logout the
// application is killed before it can install on quit).
class FeedUpdater : public UpdateController {
    Q_OBJECT

public:
    enum class CheckOutcome { upToDate, failed };

    struct Services {
        QString feedUrl;
        Minisign::PublicKey publicKey;
        UpdateVersion running;
        QString arch;         // empty: this machine's
        QString prefix;       // holds bin/tolvi and share/tolvi
        QString cacheFolder;  // empty: $XDG_CACHE_HOME/tolvi/updates
        // The network; the feed and the archives come over https, checked
        // against the certificates it trusts. Without one nothing is fetched.
        vorodudov::Http* http = nullptr;
        const vorodudov::Clock* clock = nullptr;  // null: the system clock
        std::chrono::milliseconds firstCheckDelay{60'000};
        std::chrono::milliseconds checkPeriod{24 * 60 * 60 * 1000};
        std::chrono::milliseconds transferTimeout{30'000};
        std::shared_ptr<InstallerFiles> files;  // null: the real file system
        // What the application does around an install at once: store its
        // state, give up its bus name, start the new executable, quit.
        std::function<void()> persist;
        std::function<void()> release;
        std::function<bool(const QString& program)> startDetached;
        std::function<void()> quit;
        // Replaces this process with `program` after an install at start;
        // returns only when that fails.
        std::function<void(const QString& program)> reexec;
        // The outcome of a check the user asked for, when nothing downloads.
        std::function<void(CheckOutcome)> showOutcome;
        // For tests: runs when an archive has been checked, before it installs.
        std::function<void()> verified;
    };

    // The largest feed and signature read.
    static constexpr qint64 kMaxFeedSize = 64 * 1024;
    static constexpr qint64 kMaxSignatureSize = 4 * 1024;

    FeedUpdater(Services services, UpdateDelegate& delegate, QObject* parent = nullptr);
    ~FeedUpdater() override;

    void start() override;
    bool canCheckForUpdates() const override { return canCheck_; }
    void checkForUpdates() override;

    // Sets the scheduled check again from the wall clock; called when the
    // machine wakes, as timers stand still while it sleeps.
    void resynchronizeSchedule();
    // Milliseconds until the scheduled check, or -1 while none is scheduled.
    qint64 nextCheckIn() const;
    QString cacheFolder() const { return cache_; }

private:
    struct Kept;
    struct Download;

    void setCanCheck(bool value);
    void check(bool userAsked);
    void fetch(const QUrl& url, qint64 limit, std::function<void(std::optional<QByteArray>)> done);
    void checked(const QByteArray& feed, const QByteArray& signature, bool userAsked);
    void checkFailed(bool userAsked);
    void finishCheck();
    void download(PrivateFolder folder, const UpdateFeed& feed, const QByteArray& feedBytes,
                  const QByteArray& signature);
    void downloadFinished();
    void downloadFailed();
    void offer();
    std::optional<Kept> keptUpdate(const PrivateFolder& folder, const QString& version) const;
    // Deletes everything in the cache but the kept files of `version`.
    static void removeAllBut(PrivateFolder& folder, const QString& version);
    bool install();
    void installNow();
    void installOnQuit();
    // The cache folder, opened and checked; nothing when it is refused.
    std::optional<PrivateFolder> openCache();
    void scheduleAt(vorodudov::Instant due);
    vorodudov::HttpRequest request(const QUrl& url) const;
    // A request of this updater's, ended with it.
    vorodudov::HttpReply* get(const QUrl& url);
    vorodudov::Instant now() const;

    Services services_;
    UpdateDelegate& delegate_;
    QString cache_;
    QList<QPointer<vorodudov::HttpReply>> replies_;
    QTimer timer_;
    vorodudov::Instant due_;
    vorodudov::Instant checkStarted_;
    bool started_ = false;
    bool canCheck_ = false;
    bool busy_ = false;
    bool installed_ = false;
    bool quitInstallTried_ = false;
    bool cacheRefusalTold_ = false;
    std::unique_ptr<Kept> ready_;
    std::unique_ptr<Download> download_;
};

}  // namespace tolvi
