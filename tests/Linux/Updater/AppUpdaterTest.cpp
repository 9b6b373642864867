// The updater's own logic on a fake controller: when updates are possible at
// all, the mirrored can-check flag, and what each callback does to the state.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Linux/Updater/AppUpdater.h"
#include "tests/Linux/Updater/TestPrefix.h"
#include "tests/Linux/Updater/TestSigner.h"
#include "tests/support/QtPrinters.h"

namespace tolvi {
namespace {

using State = AppUpdater::State;

class FakeController : public UpdateController {
public:
    explicit FakeController(UpdateDelegate& delegate) : delegate(delegate) {}
    void start() override { ++starts; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void setCanCheck(bool value) {
        canCheck = value;
        emit canCheckForUpdatesChanged();
    }

    UpdateDelegate& delegate;
    bool canCheck = true;
    int starts = 0;
    int checks = 0;
};

struct Harness {
    test::TestPrefix prefix;
    test::TestSigner signer;
    QMap<QString, QString> info{{"Version", "1.0.0"}};
    bool root = false;
    bool canCheck = true;  // the fake controller's flag when it is made
    QSet<QString> readOnly;
    FakeController* controller = nullptr;
    AppUpdater::Configuration configuration;

    Harness() {
        info["UpdateFeedURL"] = "https://updates.example.org/tolvi/feed.json";
        info["UpdatePublicKey"] = signer.publicKeyText();
    }

    std::unique_ptr<AppUpdater> make() {
        AppUpdater::Services services;
        services.info = [this](const QString& key) -> std::optional<QString> {
            if (!info.contains(key) || info.value(key).isEmpty()) return std::nullopt;
            return info.value(key);
        };
        services.isRoot = [this] { return root; };
        services.writable = [this](const QString& path) { return !readOnly.contains(path); };
        services.executable = prefix.path + "/bin/tolvi";
        services.makeController = [this](const AppUpdater::Configuration& settings,
                                         UpdateDelegate& delegate) {
            configuration = settings;
            auto made = std::make_unique<FakeController>(delegate);
            made->canCheck = canCheck;
            controller = made.get();
            return made;
        };
        return std::make_unique<AppUpdater>(std::move(services));
    }
};

TEST(AppUpdaterTest, updatesArePossibleOnlyWithEverySettingRight) {
    const QString good = "https://updates.example.org/tolvi/feed.json";
    const struct {
        const char* what;
        std::function<void(Harness&)> change;
        bool controller;
    } cases[] = {
        {"good", [](Harness&) {}, true},
        {"feed empty", [](Harness& h) { h.info.remove("UpdateFeedURL"); }, false},
        {"feed http", [](Harness& h) { h.info["UpdateFeedURL"] = "http://updates.example.org/f"; },
         false},
        {"feed HTTPS",
         [](Harness& h) { h.info["UpdateFeedURL"] = "HTTPS://updates.example.org/f"; }, false},
        {"feed without host", [](Harness& h) { h.info["UpdateFeedURL"] = "https:///feed.json"; },
         false},
        {"feed that is no address", [](Harness& h) { h.info["UpdateFeedURL"] = "https"; }, false},
        {"key empty", [](Harness& h) { h.info.remove("UpdatePublicKey"); }, false},
        {"key garbage", [](Harness& h) { h.info["UpdatePublicKey"] = "not a key"; }, false},
        {"key of another algorithm",
         [](Harness& h) {
             QByteArray raw = QByteArray::fromBase64(h.info["UpdatePublicKey"].toLatin1());
             raw[1] = 'D';
             h.info["UpdatePublicKey"] = QString::fromLatin1(raw.toBase64());
         },
         false},
        {"no version", [](Harness& h) { h.info.remove("Version"); }, false},
        {"a version of two parts", [](Harness& h) { h.info["Version"] = "1.0"; }, false},
        {"root", [](Harness& h) { h.root = true; }, false},
        {"read-only executable",
         [](Harness& h) { h.readOnly.insert(h.prefix.path + "/bin/tolvi"); }, false},
        {"read-only bin", [](Harness& h) { h.readOnly.insert(h.prefix.path + "/bin"); }, false},
        {"read-only data", [](Harness& h) { h.readOnly.insert(h.prefix.path + "/share/tolvi"); },
         false},
        {"read-only prefix", [](Harness& h) { h.readOnly.insert(h.prefix.path); }, false},
        {"a build tree (no share/tolvi beside bin)",
         [](Harness& h) { QDir(h.prefix.path + "/share/tolvi").removeRecursively(); }, false},
    };
    for (const bool canCheck : {true, false}) {
        for (const auto& c : cases) {
            Harness h;
            h.canCheck = canCheck;
            c.change(h);
            auto updater = h.make();
            EXPECT_EQ(updater->controller() != nullptr, c.controller) << c.what;
            EXPECT_FALSE(updater->canCheck()) << c.what;  // false until the queued copy
            if (h.controller) {
                EXPECT_EQ(h.controller->starts, 1) << c.what;
                EXPECT_EQ(h.configuration.feedUrl, good);
                EXPECT_EQ(h.configuration.version.text(), "1.0.0");
                EXPECT_EQ(h.configuration.prefix, h.prefix.path);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(updater->canCheck(), c.controller && canCheck) << c.what;
            EXPECT_EQ(updater->state(), State::idle) << c.what;
        }
    }
}

TEST(AppUpdaterTest, canCheckFollowsTheControllerOnlyWhileTheUpdaterExists) {
    Harness h;
    auto updater = h.make();
    ASSERT_TRUE(h.controller);
    QCoreApplication::processEvents();
    ASSERT_TRUE(updater->canCheck());
    QSignalSpy changes(updater.get(), &AppUpdater::canCheckChanged);

    h.controller->setCanCheck(false);
    EXPECT_TRUE(updater->canCheck());  // copied by a queued call
    QCoreApplication::processEvents();
    EXPECT_FALSE(updater->canCheck());
    h.controller->setCanCheck(false);
    QCoreApplication::processEvents();
    h.controller->setCanCheck(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(updater->canCheck());
    EXPECT_EQ(changes.size(), 2);  // the repeated false signalled nothing

    updater->checkForUpdates();
    EXPECT_EQ(h.controller->checks, 1);

    // A copy still queued when the updater goes is dropped.
    h.controller->setCanCheck(false);
    updater.reset();
    QCoreApplication::processEvents();
}

TEST(AppUpdaterTest, callbacksMoveTheStateAsTheTableSays) {
    enum Event { download, fail, cancel, abort, ready, dismiss };
    const struct {
        const char* what;
        std::vector<Event> events;
        State state;
        bool dismissed;
        int stateSignals;
    } cases[] = {
        {"download", {download}, State::downloading, false, 1},
        {"download then fail", {download, fail}, State::idle, false, 2},
        {"download then cancel", {download, cancel}, State::idle, false, 2},
        {"download then abort", {download, abort}, State::idle, false, 2},
        {"failures while idle", {fail, cancel, abort}, State::idle, false, 0},
        {"ready", {download, ready}, State::ready, false, 2},
        {"a failure while ready keeps ready",
         {download, ready, fail, abort, cancel},
         State::ready,
         false,
         2},
        {"dismissed", {download, ready, dismiss}, State::ready, true, 2},
        {"a new ready brings the prompt back",
         {download, ready, dismiss, ready},
         State::ready,
         false,
         2},
        {"a new download while ready", {download, ready, download}, State::downloading, false, 3},
        {"and its failure", {download, ready, download, fail}, State::idle, false, 4},
    };
    for (const auto& c : cases) {
        Harness h;
        auto updater = h.make();
        QSignalSpy states(updater.get(), &AppUpdater::stateChanged);
        for (const Event e : c.events) {
            switch (e) {
                case download:
                    updater->willDownloadUpdate();
                    break;
                case fail:
                    updater->failedToDownloadUpdate();
                    break;
                case cancel:
                    updater->userDidCancelDownload();
                    break;
                case abort:
                    updater->didAbortWithError();
                    break;
                case ready:
                    EXPECT_TRUE(updater->willInstallUpdateOnQuit([] {}));
                    break;
                case dismiss:
                    updater->setDismissed(true);
                    break;
            }
        }
        EXPECT_EQ(updater->state(), c.state) << c.what;
        EXPECT_EQ(updater->dismissed(), c.dismissed) << c.what;
        EXPECT_EQ(states.size(), c.stateSignals) << c.what;
    }
}

TEST(AppUpdaterTest, installNowIsKeptAndReplacedButNeverCleared) {
    Harness h;
    auto updater = h.make();
    EXPECT_FALSE(updater->installNow());
    QStringList ran;
    updater->willInstallUpdateOnQuit([&] { ran << "first"; });
    updater->setDismissed(true);
    QSignalSpy states(updater.get(), &AppUpdater::stateChanged);
    QSignalSpy dismissals(updater.get(), &AppUpdater::dismissedChanged);

    updater->willInstallUpdateOnQuit([&] { ran << "second"; });
    EXPECT_EQ(states.size(), 0);  // still ready: nothing to tell
    EXPECT_EQ(dismissals.size(), 1);
    EXPECT_FALSE(updater->dismissed());
    updater->failedToDownloadUpdate();
    updater->didAbortWithError();
    ASSERT_TRUE(updater->installNow());
    updater->installNow()();
    EXPECT_EQ(ran, QStringList{"second"});

    updater->setDismissed(false);
    EXPECT_EQ(dismissals.size(), 1);  // the value it held
}

}  // namespace
}  // namespace tolvi
