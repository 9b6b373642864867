// The feed controller against a real https server on loopback: a certificate
// made now and trusted only through the injected authority, feeds signed in
// the test, and the server's own log of what was asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "Core/QtHttp.h"
#include "Core/Sha256.h"
#include "Linux/Updater/FeedUpdater.h"
#include "tests/Linux/Updater/FaultyFiles.h"
#include "tests/Linux/Updater/TestCertificate.h"
#include "tests/Linux/Updater/TestPrefix.h"
#include "tests/Linux/Updater/TestSigner.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtPrinters.h"

namespace tolvi {
namespace {

using Outcome = FeedUpdater::CheckOutcome;
using test::LoopbackHttpServer;
constexpr qint64 kDay = 24 * 3600 * 1000;

const test::TestCertificate& certificate() {
    static const test::TestCertificate made;
    return made;
}
const test::TestCertificate& otherCertificate() {
    static const test::TestCertificate made;
    return made;
}

QString cacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           "/tolvi/updates";
}

QStringList cacheFiles() {
    return QDir(cacheFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The updater's log lines while it lives, still shown as they come.
class UpdateLog {
public:
    UpdateLog() {
        lines().clear();
        previous() = qInstallMessageHandler(&UpdateLog::record);
    }
    ~UpdateLog() { qInstallMessageHandler(previous()); }
    // How many lines contain `text`.
    static qsizetype count(const QString& text) {
        return std::count_if(lines().cbegin(), lines().cend(),
                             [&](const QString& line) { return line.contains(text); });
    }

private:
    static QStringList& lines() {
        static QStringList all;
        return all;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (qstrcmp(context.category, "updates") == 0) lines() << text;
        if (previous()) previous()(type, context, text);
    }
};

void emitAboutToQuit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
}

class Recorder : public UpdateDelegate {
public:
    void willDownloadUpdate() override { calls << "will download"; }
    void failedToDownloadUpdate() override { calls << "failed"; }
    void userDidCancelDownload() override { calls << "cancelled"; }
    void didAbortWithError() override { calls << "aborted"; }
    bool willInstallUpdateOnQuit(std::function<void()> action) override {
        calls << "will install";
        installNow = std::move(action);
        return true;
    }
    QStringList calls;
    std::function<void()> installNow;
};

// One installation, one https server with the feed, its signature and the
// archive, one plain http server as a downgrade target, and a fresh cache.
struct World {
    test::TestSigner signer;
    LoopbackHttpServer server;
    LoopbackHttpServer plain;
    test::TestPrefix prefix;
    QTemporaryDir scratch;
    QByteArray item;
    Recorder delegate;
    test::FakeClock clock;
    QStringList shell;
    QList<Outcome> outcomes;
    std::function<void()> verified;
    std::shared_ptr<test::FaultyFiles> files = std::make_shared<test::FaultyFiles>();
    QSslConfiguration trust = certificate().trustedBy();
    vorodudov::QtHttp http;
    QString running = "1.0.0";

    World() {
        QDir(cacheFolder()).removeRecursively();
        server.useTls(certificate().server());
        EXPECT_TRUE(server.listen());
        EXPECT_TRUE(plain.listen());
        item = test::newRelease(scratch.path());
        EXPECT_FALSE(item.isEmpty());
        publish(feed());
    }

    QByteArray feed(const QString& version = "1.2.0", QString url = {}, qint64 size = -1,
                    QString sha = {}, const QString& arch = QSysInfo::currentCpuArchitecture()) {
        if (url.isEmpty()) url = server.url("/item.tar").toString();
        if (size < 0) size = item.size();
        if (sha.isEmpty()) {
            vorodudov::Sha256 hash;
            hash.add(item);
            sha = hash.hexDigest();
        }
        return QStringLiteral(
                   R"({"version": "%1", "arch": "%5", "url": "%2", "size": %3, "sha256": "%4"})")
            .arg(version, url)
            .arg(size)
            .arg(sha, arch)
            .toUtf8();
    }
    void publish(const QByteArray& json, std::optional<QByteArray> signature = std::nullopt) {
        server.serve("/feed.json", json, "application/json");
        server.serve("/feed.json.minisig", signature ? *signature : signer.sign(json),
                     "text/plain");
        server.serve("/item.tar", item, "application/x-tar");
    }

    std::unique_ptr<FeedUpdater> make(
        std::chrono::milliseconds firstCheck = std::chrono::milliseconds(0)) {
        FeedUpdater::Services s;
        s.feedUrl = server.url("/feed.json").toString();
        s.publicKey = *Minisign::parsePublicKey(signer.publicKeyText());
        s.running = *UpdateVersion::parse(running);
        s.prefix = prefix.path;
        http.setTls(trust);
        s.http = &http;
        s.clock = &clock;
        s.firstCheckDelay = firstCheck;
        s.files = files;
        s.persist = [this] { shell << "persist"; };
        s.release = [this] {
            shell << "release, with bin/tolvi: " +
                         QString::fromUtf8(test::contentsOf(prefix.path + "/bin/tolvi"));
        };
        s.startDetached = [this](const QString& program) {
            shell << "start " + program;
            return true;
        };
        s.quit = [this] { shell << "quit"; };
        s.reexec = [this](const QString& program) { shell << "reexec " + program; };
        s.showOutcome = [this](Outcome o) { outcomes << o; };
        s.verified = [this] {
            if (auto hook = std::exchange(verified, nullptr)) hook();
        };
        return std::make_unique<FeedUpdater>(std::move(s), delegate);
    }

    // Runs until the check under way is over and the next one is a day away.
    static bool settle(const FeedUpdater& updater) {
        return QTest::qWaitFor([&] { return updater.nextCheckIn() > 60'000; }, 20000);
    }

    QString sha(const QByteArray& data) {
        vorodudov::Sha256 hash;
        hash.add(data);
        return hash.hexDigest();
    }
};

TEST(FeedUpdaterTest, hostileFeedsOverHttps) {
    ASSERT_TRUE(certificate().valid() && otherCertificate().valid());
    const QStringList feedAndSignature{"/feed.json", "/feed.json.minisig"};
    const QStringList everything{"/feed.json", "/feed.json.minisig", "/item.tar"};
    const QStringList kept{"1.2.0.json", "1.2.0.json.minisig", "1.2.0.tar"};
    const QStringList download{"will download", "will install"};
    const QStringList downloadFailed{"will download", "failed"};
    const QStringList aborted{"aborted"};
    using Setup = std::function<void(World&)>;
    const struct {
        const char* what;
        Setup setup;
        QStringList calls;
        QStringList cache;
        QStringList requests;
    } cases[] = {
        {"good", [](World&) {}, download, kept, everything},
        {"a redirect within https is followed",
         [](World& w) {
             w.server.setResponse("/feed.json", LoopbackHttpServer::Response::redirect(
                                                    302, w.server.url("/feeds/current.json")));
             w.server.serve("/feeds/current.json", w.feed(), "application/json");
         },
         download,
         kept,
         {"/feed.json", "/feeds/current.json", "/feed.json.minisig", "/item.tar"}},
        {"bad signature",
         [](World& w) { w.publish(w.feed(), w.signer.sign(w.feed("1.2.1"))); },
         aborted,
         {},
         feedAndSignature},
        {"signed by another key",
         [](World& w) {
             test::TestSigner other;
             w.publish(w.feed(), other.sign(w.feed()));
         },
         aborted,
         {},
         feedAndSignature},
        {"signed feed that is not JSON",
         [](World& w) { w.publish("version 1.2.0"); },
         aborted,
         {},
         feedAndSignature},
        {"lower version", [](World& w) { w.publish(w.feed("0.9.9")); }, {}, {}, feedAndSignature},
        {"equal version", [](World& w) { w.publish(w.feed("1.0.0")); }, {}, {}, feedAndSignature},
        {"another architecture",
         [](World& w) { w.publish(w.feed("1.2.0", {}, -1, {}, "s390x")); },
         {},
         {},
         feedAndSignature},
        {"size above the cap",
         [](World& w) { w.publish(w.feed("1.2.0", {}, UpdateFeed::kMaxItemSize + 1)); },
         aborted,
         {},
         feedAndSignature},
        {"more bytes than size, announced",
         [](World& w) {
             w.publish(w.feed("1.2.0", {}, w.item.size() - 1, w.sha(w.item.chopped(1))));
         },
         downloadFailed,
         {},
         everything},
        {"more bytes than size, unannounced",
         [](World& w) {
             w.publish(w.feed("1.2.0", {}, w.item.size() - 1, w.sha(w.item.chopped(1))));
             auto r = LoopbackHttpServer::Response::answer(200, w.item);
             r.declaredLength = -1;
             w.server.setResponse("/item.tar", r);
         },
         downloadFailed,
         {},
         everything},
        {"a connection closed early",
         [](World& w) { w.server.serveBroken("/item.tar", w.item, w.item.size() / 2); },
         downloadFailed,
         {},
         everything},
        {"wrong digest",
         [](World& w) { w.publish(w.feed("1.2.0", {}, -1, QString(64, QLatin1Char('0')))); },
         downloadFailed,
         {},
         everything},
        {"item not found",
         [](World& w) {
             w.server.setResponse("/item.tar", LoopbackHttpServer::Response::answer(404, "gone"));
         },
         downloadFailed,
         {},
         everything},
        {"feed redirected to http",
         [](World& w) {
             w.plain.serve("/feed.json", w.feed(), "application/json");
             w.server.setResponse("/feed.json", LoopbackHttpServer::Response::redirect(
                                                    302, w.plain.url("/feed.json")));
         },
         aborted,
         {},
         {"/feed.json"}},
        {"item redirected to http",
         [](World& w) {
             w.plain.serve("/item.tar", w.item, "application/x-tar");
             w.server.setResponse("/item.tar", LoopbackHttpServer::Response::redirect(
                                                   301, w.plain.url("/item.tar")));
         },
         downloadFailed,
         {},
         everything},
        {"more than three redirects",
         [](World& w) {
             for (int i = 1; i <= 4; ++i) {
                 w.server.setResponse(
                     i == 1 ? QStringLiteral("/feed.json") : QStringLiteral("/r%1").arg(i),
                     LoopbackHttpServer::Response::redirect(
                         302, w.server.url(QStringLiteral("/r%1").arg(i + 1))));
             }
             w.server.serve("/r5", w.feed(), "application/json");
         },
         aborted,
         {},
         {"/feed.json", "/r2", "/r3", "/r4"}},
        {"feed over 64 KB",
         [](World& w) {
             QByteArray big = w.feed();
             big.append(QByteArray(FeedUpdater::kMaxFeedSize, ' '));
             w.publish(big);
         },
         aborted,
         {},
         {"/feed.json"}},
        {"feed over 64 KB, unannounced",
         [](World& w) {
             QByteArray big = w.feed();
             big.append(QByteArray(FeedUpdater::kMaxFeedSize, ' '));
             w.publish(big);
             auto r = LoopbackHttpServer::Response::answer(200, big);
             r.declaredLength = -1;
             w.server.setResponse("/feed.json", r);
         },
         aborted,
         {},
         {"/feed.json"}},
        {"signature over 4 KB",
         [](World& w) { w.publish(w.feed(), w.signer.sign(w.feed(), QByteArray(5000, 'c'))); },
         aborted,
         {},
         feedAndSignature},
        {"item address http",
         [](World& w) {
             w.plain.serve("/item.tar", w.item, "application/x-tar");
             w.publish(w.feed("1.2.0", w.plain.url("/item.tar").toString()));
         },
         aborted,
         {},
         feedAndSignature},
        {"a certificate from another authority",
         [](World& w) { w.trust = otherCertificate().trustedBy(); },
         aborted,
         {},
         {}},
    };
    for (const auto& c : cases) {
        World w;
        c.setup(w);
        auto updater = w.make();
        updater->start();
        ASSERT_TRUE(World::settle(*updater)) << c.what;
        EXPECT_EQ(w.delegate.calls, c.calls) << c.what;
        EXPECT_EQ(cacheFiles(), c.cache) << c.what;
        // Which addresses were asked for; Qt itself may ask again for a
        // response cut short.
        QStringList requests = w.server.requests();
        requests.removeDuplicates();
        EXPECT_EQ(requests, c.requests) << c.what;
        EXPECT_EQ(w.plain.requests(), QStringList()) << c.what;
        EXPECT_TRUE(w.outcomes.isEmpty()) << c.what;  // nobody asked
        EXPECT_TRUE(updater->canCheckForUpdates()) << c.what;
        if (c.cache == kept) {
            // The archive kept is the one the signed feed names.
            const QString tar = cacheFolder() + "/1.2.0.tar";
            EXPECT_EQ(vorodudov::Sha256::ofFile(tar), w.sha(w.item));
            EXPECT_EQ(test::modeOf(cacheFolder()), 0700);
            for (const QString& name : kept)
                EXPECT_EQ(test::modeOf(cacheFolder() + "/" + name), 0600);
        }
    }
}

TEST(FeedUpdaterTest, checksRunAMinuteAfterStartThenDailyOnTheWallClock) {
    World w;
    w.publish(w.feed("1.0.0"));
    auto updater = w.make(std::chrono::milliseconds(60'000));
    EXPECT_EQ(updater->nextCheckIn(), -1);
    EXPECT_FALSE(updater->canCheckForUpdates());
    updater->start();
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(updater->nextCheckIn(), 60'000);

    // Timers stand still while the machine sleeps; at wake the wall clock rules.
    w.clock.advance(20);
    updater->resynchronizeSchedule();
    EXPECT_EQ(updater->nextCheckIn(), 40'000);
    w.clock.advance(3600);
    updater->resynchronizeSchedule();
    EXPECT_EQ(updater->nextCheckIn(), 0);
    ASSERT_TRUE(World::settle(*updater));
    EXPECT_EQ(w.server.requests().size(), 2);
    EXPECT_EQ(updater->nextCheckIn(), kDay);

    w.clock.advance(23 * 3600);
    updater->resynchronizeSchedule();
    EXPECT_EQ(updater->nextCheckIn(), 3600'000);
    w.clock.advance(3 * 24 * 3600);
    updater->resynchronizeSchedule();
    ASSERT_TRUE(World::settle(*updater));
    EXPECT_EQ(w.server.requests().size(), 4);
    EXPECT_TRUE(w.delegate.calls.isEmpty());
}

TEST(FeedUpdaterTest, canCheckIsFalseWhileACheckOrADownloadRuns) {
    World w;
    auto updater = w.make();
    QList<bool> seen;
    QObject::connect(updater.get(), &UpdateController::canCheckForUpdatesChanged,
                     [&] { seen << updater->canCheckForUpdates(); });
    QList<bool> whileDownloading;
    QObject::connect(&w.server, &LoopbackHttpServer::requestReceived, [&](const QString& path) {
        if (path == "/item.tar") whileDownloading << updater->canCheckForUpdates();
    });
    updater->start();
    ASSERT_TRUE(World::settle(*updater));
    EXPECT_EQ(seen, (QList<bool>{true, false, true}));
    EXPECT_EQ(whileDownloading, QList<bool>{false});
    EXPECT_EQ(w.delegate.calls, (QStringList{"will download", "will install"}));
}

TEST(FeedUpdaterTest, anUpdaterGoneMidDownloadCallsNothingBack) {
    World w;
    auto stalled = LoopbackHttpServer::Response::answer(200, w.item);
    stalled.sendBytes = w.item.size() / 2;
    stalled.stallAfterSending = true;
    w.server.setResponse("/item.tar", stalled);
    QSignalSpy stalls(&w.server, &LoopbackHttpServer::stalled);
    auto updater = w.make();
    updater->start();
    ASSERT_TRUE(stalls.wait(20000));
    updater.reset();
    QTest::qWait(50);
    EXPECT_EQ(w.delegate.calls, QStringList{"will download"});
    w.server.closeAll();
}

TEST(FeedUpdaterTest, theUsersCheckTellsItsOutcomeUnlessAnUpdateDownloads) {
    const struct {
        const char* what;
        std::function<void(World&)> setup;
        QList<Outcome> outcomes;
        QStringList calls;
    } cases[] = {
        {"up to date", [](World& w) { w.publish(w.feed("1.0.0")); }, {Outcome::upToDate}, {}},
        {"bad signature",
         [](World& w) { w.publish(w.feed(), "nonsense"); },
         {Outcome::failed},
         {"aborted"}},
        {"no feed",
         [](World& w) {
             w.server.setResponse("/feed.json", LoopbackHttpServer::Response::answer(500, "down"));
         },
         {Outcome::failed},
         {"aborted"}},
        {"an update", [](World&) {}, {}, {"will download", "will install"}},
    };
    for (const auto& c : cases) {
        World w;
        c.setup(w);
        auto updater = w.make(std::chrono::milliseconds(60'000));
        updater->checkForUpdates();  // not started: cannot check yet
        EXPECT_TRUE(w.server.requests().isEmpty());
        updater->start();
        updater->checkForUpdates();
        updater->checkForUpdates();  // while one runs: nothing more
        ASSERT_TRUE(World::settle(*updater)) << c.what;
        EXPECT_EQ(w.outcomes, c.outcomes) << c.what;
        EXPECT_EQ(w.delegate.calls, c.calls) << c.what;
        EXPECT_EQ(w.server.requests().count("/feed.json"), 1) << c.what;
    }
}

TEST(FeedUpdaterTest, aReadyUpdateIsNotDownloadedOrOfferedAgainByADailyCheck) {
    World w;
    auto updater = w.make();
    updater->start();
    ASSERT_TRUE(World::settle(*updater));
    ASSERT_EQ(w.delegate.calls, (QStringList{"will download", "will install"}));

    // The same version a day later, then a lower one: nothing new.
    for (const char* version : {"1.2.0", "1.1.0"}) {
        w.publish(w.feed(version));
        w.clock.advance(24 * 3600);
        updater->resynchronizeSchedule();
        ASSERT_TRUE(QTest::qWaitFor([&] { return updater->nextCheckIn() == kDay; }, 20000));
    }
    EXPECT_EQ(w.delegate.calls, (QStringList{"will download", "will install"}));
    EXPECT_EQ(w.server.requests().count("/item.tar"), 1);
    EXPECT_EQ(w.server.requests().count("/feed.json"), 3);

    // The user's own check offers it again, still without a download.
    w.publish(w.feed("1.2.0"));
    updater->checkForUpdates();
    ASSERT_TRUE(World::settle(*updater));
    EXPECT_EQ(w.delegate.calls, (QStringList{"will download", "will install", "will install"}));
    EXPECT_EQ(w.server.requests().count("/item.tar"), 1);

    // A newer one downloads and takes the older one's place in the cache.
    QTemporaryDir other;
    test::writeFile(other.path() + "/bin/tolvi", "newer tolvi", 0755);
    test::writeFile(other.path() + "/share/tolvi/Info.json", "newer info");
    w.item = test::releaseArchive(other.path(), other.path() + "/r.tar");
    ASSERT_FALSE(w.item.isEmpty());
    w.publish(w.feed("1.3.0"));
    updater->checkForUpdates();
    ASSERT_TRUE(World::settle(*updater));
    EXPECT_EQ(w.delegate.calls.mid(3), (QStringList{"will download", "will install"}));
    EXPECT_EQ(cacheFiles(), (QStringList{"1.3.0.json", "1.3.0.json.minisig", "1.3.0.tar"}));
}

TEST(FeedUpdaterTest, installNowStoresInstallsReleasesRelaunchesAndQuits) {
    World w;
    auto updater = w.make();
    updater->start();
    ASSERT_TRUE(World::settle(*updater));
    ASSERT_TRUE(w.delegate.installNow);

    w.delegate.installNow();
    EXPECT_EQ(w.shell, (QStringList{"persist", "release, with bin/tolvi: new tolvi",
                                    "start " + w.prefix.path + "/bin/tolvi", "quit"}));
    EXPECT_EQ(test::contentsOf(w.prefix.path + "/.tolvi-previous/bin/tolvi"), "old tolvi");
    EXPECT_TRUE(cacheFiles().isEmpty());
    // The quit that follows installs nothing more.
    const int renames = w.files->renames;
    emitAboutToQuit();
    EXPECT_EQ(w.files->renames, renames);
}

TEST(FeedUpdaterTest, quitInstallsOnceAndAFailedInstallNowWaitsForIt) {
    World w;
    auto updater = w.make();
    updater->start();
    ASSERT_TRUE(World::settle(*updater));
    const auto before = w.prefix.snapshot();

    // A folder that cannot be written: Tolvi keeps running as it was.
    w.files->readOnly.insert(w.prefix.path + "/bin");
    w.delegate.installNow();
    EXPECT_EQ(w.shell, QStringList{"persist"});
    EXPECT_EQ(w.prefix.snapshot(), before);

    w.files->readOnly.clear();
    emitAboutToQuit();
    EXPECT_EQ(test::contentsOf(w.prefix.path + "/bin/tolvi"), "new tolvi");
    const int renames = w.files->renames;
    emitAboutToQuit();
    EXPECT_EQ(w.files->renames, renames);
    EXPECT_EQ(w.shell, QStringList{"persist"});  // quitting already: no relaunch
}

TEST(FeedUpdaterTest, aKeptVerifiedUpdateIsInstalledAtTheNextStart) {
    World w;
    {
        auto first = w.make();
        first->start();
        ASSERT_TRUE(World::settle(*first));
        // The session ends: the process is killed, no quit.
    }
    ASSERT_EQ(cacheFiles().size(), 3);
    w.delegate.calls.clear();
    auto next = w.make(std::chrono::milliseconds(60'000));
    next->start();
    EXPECT_EQ(w.shell, (QStringList{"release, with bin/tolvi: new tolvi",
                                    "reexec " + w.prefix.path + "/bin/tolvi"}));
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(w.server.requests().size() == 3);  // nothing fetched at start
}

TEST(FeedUpdaterTest, atStartOnlyAValidKeptUpdateStaysAndOnlyItInstalls) {
    const struct {
        const char* what;
        std::function<void(World&)> spoil;
        QStringList calls;
    } cases[] = {
        {"a changed archive",
         [](World&) {
             QFile tar(cacheFolder() + "/1.2.0.tar");
             ASSERT_TRUE(tar.open(QIODevice::ReadWrite));
             tar.seek(600);
             tar.write("X");
         },
         {}},
        {"a changed feed",
         [](World&) { test::writeFile(cacheFolder() + "/1.2.0.json", "{}", 0600); },
         {}},
        {"no longer newer than the version running", [](World& w) { w.running = "1.2.0"; }, {}},
        {"an installation that cannot take it now",
         [](World& w) { w.files->readOnly.insert(w.prefix.path + "/share/tolvi"); },
         {"will install"}},
    };
    for (const auto& c : cases) {
        World w;
        {
            auto first = w.make();
            first->start();
            ASSERT_TRUE(World::settle(*first));
        }
        test::writeFile(cacheFolder() + "/0.9.0.part", "left over");
        test::writeFile(cacheFolder() + "/junk", "left over");
        c.spoil(w);
        const auto before = w.prefix.snapshot();
        w.delegate.calls.clear();
        auto next = w.make(std::chrono::milliseconds(60'000));
        next->start();
        EXPECT_TRUE(w.shell.isEmpty()) << c.what;
        EXPECT_EQ(w.prefix.snapshot(), before) << c.what;
        EXPECT_EQ(w.delegate.calls, c.calls) << c.what;
        const QStringList kept{"1.2.0.json", "1.2.0.json.minisig", "1.2.0.tar"};
        EXPECT_EQ(cacheFiles(), c.calls.isEmpty() ? QStringList() : kept) << c.what;
    }
}

TEST(FeedUpdaterTest, ofSeveralKeptUpdatesTheNewestInstallsAtStart) {
    const struct {
        const char* older;
        const char* newer;
    } cases[] = {
        {"1.1.0", "1.2.0"},
        {"1.9.0", "1.10.0"},  // the newer one comes first by name
        {"1.2.0", "2.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " and " + c.newer);
        World w;
        const QString tree = w.scratch.filePath("older");
        ASSERT_TRUE(test::writeFile(tree + "/bin/tolvi", "older tolvi", 0755) &&
                    test::writeFile(tree + "/share/tolvi/Info.json", "older info"));
        const QByteArray olderItem =
            test::releaseArchive(tree, w.scratch.filePath("older.tar"));
        ASSERT_FALSE(olderItem.isEmpty());
        // What two downloads leave when the first was never installed.
        const auto keep = [&](const QString& version, const QByteArray& item) {
            const QByteArray feed = w.feed(version, {}, item.size(), w.sha(item));
            return test::writeFile(cacheFolder() + "/" + version + ".json", feed, 0600) &&
                   test::writeFile(cacheFolder() + "/" + version + ".json.minisig",
                                   w.signer.sign(feed), 0600) &&
                   test::writeFile(cacheFolder() + "/" + version + ".tar", item, 0600);
        };
        ASSERT_TRUE(keep(c.older, olderItem) && keep(c.newer, w.item));
        ASSERT_EQ(::chmod(QFile::encodeName(cacheFolder()).constData(), 0700), 0);

        auto updater = w.make(std::chrono::milliseconds(60'000));
        updater->start();
        EXPECT_EQ(w.shell, (QStringList{"release, with bin/tolvi: new tolvi",
                                        "reexec " + w.prefix.path + "/bin/tolvi"}));
        EXPECT_TRUE(cacheFiles().isEmpty());
    }
}

// What another user can do to the cache folder: plant a link to a folder of
// theirs, or a folder of their own, or find ours open to others. Each holds
// a signed, valid update, so only the folder check stands in the way.
struct PlantedCache {
    const char* what;
    // Given the folder holding the update, leaves something at the cache
    // path and answers the folder to watch.
    std::function<QString(const QString& held, const QString& elsewhere)> plant;
};

void expectEachCacheRefused(const QList<PlantedCache>& cases) {
    const QString cache = cacheFolder();
    for (const auto& c : cases) {
        World w;
        // What a download leaves.
        const QByteArray feed = w.feed();
        ASSERT_TRUE(test::writeFile(cache + "/1.2.0.json", feed, 0600) &&
                    test::writeFile(cache + "/1.2.0.json.minisig", w.signer.sign(feed), 0600) &&
                    test::writeFile(cache + "/1.2.0.tar", w.item, 0600));
        ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0700), 0);
        const QString watched = c.plant(cache, w.scratch.filePath("elsewhere"));
        const auto folderBefore = test::snapshotOf(watched);
        const auto prefixBefore = w.prefix.snapshot();

        UpdateLog log;
        auto updater = w.make(std::chrono::milliseconds(60'000));
        updater->start();
        // Then the user's check fails; the refusal is said once, at start.
        updater->checkForUpdates();
        ASSERT_TRUE(World::settle(*updater)) << c.what;
        EXPECT_TRUE(w.shell.isEmpty()) << c.what;
        EXPECT_EQ(w.prefix.snapshot(), prefixBefore) << c.what;
        EXPECT_EQ(test::snapshotOf(watched), folderBefore) << c.what;
        EXPECT_EQ(w.delegate.calls, QStringList{"aborted"}) << c.what;
        EXPECT_EQ(w.outcomes, QList<Outcome>{Outcome::failed}) << c.what;
        EXPECT_EQ(w.server.requests().count("/item.tar"), 0) << c.what;
        EXPECT_EQ(UpdateLog::count("the update folder " + cache + " is refused"), 1) << c.what;

        QFile::remove(cache);  // a planted link, not what it points to
    }
}

TEST(FeedUpdaterTest, aCacheFolderOpenToOthersOrReachedThroughALinkIsNeverUsed) {
    const QString cache = cacheFolder();
    expectEachCacheRefused({
        {"our folder open to others",
         [&](const QString& held, const QString&) {
             EXPECT_EQ(::chmod(QFile::encodeName(held).constData(), 0755), 0);
             return held;
         }},
        {"a link to a private folder of ours",
         [&](const QString& held, const QString& elsewhere) {
             EXPECT_TRUE(QDir().rename(held, elsewhere));
             EXPECT_TRUE(QFile::link(elsewhere, cache));
             return elsewhere;
         }},
    });
}

TEST(FeedUpdaterTest, aCacheFolderOfAnotherUserIsNeverUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    constexpr uid_t kOther = 65534;
    const auto chownAll = [](const QString& folder) {
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        bool ok = ::chown(QFile::encodeName(folder).constData(), kOther, kOther) == 0;
        while (it.hasNext())
            ok = ::chown(QFile::encodeName(it.next()).constData(), kOther, kOther) == 0 && ok;
        return ok;
    };
    const QString cache = cacheFolder();
    expectEachCacheRefused({
        {"a link to another user's folder",
         [&](const QString& held, const QString& elsewhere) {
             EXPECT_TRUE(QDir().rename(held, elsewhere) && chownAll(elsewhere));
             EXPECT_TRUE(QFile::link(elsewhere, cache));
             return elsewhere;
         }},
        {"another user's folder",
         [&](const QString& held, const QString&) {
             EXPECT_TRUE(chownAll(held));
             return held;
         }},
    });
}

TEST(FeedUpdaterTest, anArchiveSwappedBetweenItsCheckAndItsInstallIsNotWhatInstalls) {
    World w;
    auto updater = w.make();
    updater->start();
    ASSERT_TRUE(World::settle(*updater));
    ASSERT_TRUE(w.delegate.installNow);

    // Of the signed size, but not the signed bytes.
    QByteArray unsigned_ = w.item;
    ASSERT_EQ(unsigned_.count("new tolvi"), 1);
    unsigned_.replace("new tolvi", "evil tolv");
    bool swapped = false;
    w.verified = [&] {
        const QString tar = cacheFolder() + "/1.2.0.tar";
        swapped = test::writeFile(tar + ".swap", unsigned_, 0600) &&
                  ::rename(QFile::encodeName(tar + ".swap").constData(),
                           QFile::encodeName(tar).constData()) == 0;
    };
    w.delegate.installNow();
    ASSERT_TRUE(swapped);
    EXPECT_EQ(test::contentsOf(w.prefix.path + "/bin/tolvi"), "new tolvi");
    EXPECT_EQ(w.shell, (QStringList{"persist", "release, with bin/tolvi: new tolvi",
                                    "start " + w.prefix.path + "/bin/tolvi", "quit"}));
    for (const QString& value : w.prefix.snapshot()) EXPECT_FALSE(value.contains("evil"));
}

// Links planted while the archive downloads: in place of the files about to
// be written, or in place of the folder itself.
TEST(FeedUpdaterTest, aLinkPlantedDuringTheDownloadWritesNothingOutsideTheFolder) {
    const QString cache = cacheFolder();
    const QStringList kept{"1.2.0.json", "1.2.0.json.minisig", "1.2.0.tar"};
    const struct {
        const char* what;
        std::function<void(const QString& victim)> plant;
        // Where the download lands.
        QString landed;
    } cases[] = {
        {"links in place of the files",
         [&](const QString& victim) {
             for (const QString& name : kept)
                 EXPECT_TRUE(QFile::link(victim + "/" + name, cache + "/" + name));
         },
         cache},
        {"a link in place of the folder",
         [&](const QString& victim) {
             EXPECT_TRUE(QDir().rename(cache, cache + ".moved"));
             EXPECT_TRUE(QFile::link(victim, cache));
         },
         cache + ".moved"},
    };
    for (const auto& c : cases) {
        World w;
        const QString victim = w.scratch.filePath("victim");
        for (const QString& name : kept) test::writeFile(victim + "/" + name, "the user's own");
        const auto victimBefore = test::snapshotOf(victim);
        QObject::connect(&w.server, &LoopbackHttpServer::requestReceived, [&](const QString& path) {
            if (path == "/item.tar") c.plant(victim);
        });
        UpdateLog log;
        auto updater = w.make();
        updater->start();
        ASSERT_TRUE(World::settle(*updater)) << c.what;
        EXPECT_EQ(test::snapshotOf(victim), victimBefore) << c.what;
        EXPECT_EQ(w.delegate.calls, (QStringList{"will download", "will install"})) << c.what;
        const auto landed = test::snapshotOf(c.landed);
        EXPECT_EQ(landed.keys(), kept) << c.what;
        EXPECT_TRUE(landed.value("1.2.0.tar").startsWith("file 600 ")) << c.what;
        EXPECT_EQ(vorodudov::Sha256::ofFile(c.landed + "/1.2.0.tar"), w.sha(w.item)) << c.what;

        // Installed only from a folder that still passes.
        const auto prefixBefore = w.prefix.snapshot();
        w.delegate.installNow();
        if (c.landed == cache) {
            EXPECT_EQ(test::contentsOf(w.prefix.path + "/bin/tolvi"), "new tolvi") << c.what;
        } else {
            EXPECT_EQ(w.prefix.snapshot(), prefixBefore) << c.what;
            EXPECT_EQ(w.shell, QStringList{"persist"}) << c.what;
            EXPECT_EQ(UpdateLog::count("the update folder " + cache + " is refused"), 1) << c.what;
        }
        EXPECT_EQ(test::snapshotOf(victim), victimBefore) << c.what;
        QFile::remove(cache);
        QDir(cache + ".moved").removeRecursively();
    }
}

TEST(FeedUpdaterTest, anInstallKilledHalfWayIsRolledBackAtTheNextStart) {
    World w;
    const auto before = w.prefix.snapshot();
    const QString archive = w.scratch.filePath("release.tar");
    QProcess killer;
    killer.start(QStringLiteral(TOLVI_INSTALL_KILLER), {w.prefix.path, archive, "3"});
    ASSERT_TRUE(killer.waitForFinished(30000));
    ASSERT_EQ(killer.exitStatus(), QProcess::CrashExit);
    ASSERT_NE(w.prefix.snapshot(), before);

    auto next = w.make(std::chrono::milliseconds(60'000));
    next->start();
    EXPECT_EQ(w.prefix.snapshot(), before);
    EXPECT_TRUE(w.shell.isEmpty());
}

}  // namespace
}  // namespace tolvi
