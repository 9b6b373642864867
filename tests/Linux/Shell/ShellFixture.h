#pragma once

#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <memory>

#include "Linux/Shell/StudioWindow.h"
#include "Linux/Shell/ZurozEdeZez.h"
#include "Linux/Updater/AppUpdater.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/SoundFixture.h"

namespace tolvi::test {

// An update controller the test drives.
class FakeUpdateController : public UpdateController {
public:
    void start() override { ++starts; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void setCanCheck(bool value) {
        canCheck = value;
        emit canCheckForUpdatesChanged();
    }
    bool canCheck = false;
    int starts = 0;
    int checks = 0;
};

// The application on fakes: the sound fixture's model (made at the first read),
// an updater without controller unless asked, a window icon flag and a mini
// player that only count, and a log of the launch steps.
class ShellFixture : public SoundFixture {
protected:
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<AppUpdater> updater;
    FakeUpdateController* controller = nullptr;
    QStringList steps;
    bool dockFocusing = false;
    int dockRefreshes = 0;
    int miniPlayerShows = 0;
    int quits = 0;
    double noticeClock = 1000;
    // The session stored before the model is made.
    vorodudov::FocusSession initial;
    std::unique_ptr<ZurozEdeZez> app;

    void SetUp() override {
        warmUpFonts();
        SoundFixture::SetUp();
        // The offscreen platform's screen is 800 × 600, where the studio's
        // first frame is fitted smaller: a desktop's screen has room for it.
        screenSize(QSize(1920, 1200));
    }
    void TearDown() override {
        app.reset();
        updater.reset();
        model.reset();
        screenSize(QSize(800, 600));
        SoundFixture::TearDown();
    }
    static void screenSize(QSize size) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect rect(QPoint(0, 0), size);
        QWindowSystemInterface::handleScreenGeometryChange(screen, rect, rect);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    // An updater with a controller: the settings of an installation that may
    // update itself, so the real updater would make one too.
    void withUpdateController() {
        AppUpdater::Services services;
        services.info = [this](const QString& key) -> std::optional<QString> {
            if (key == "UpdateFeedURL") return QStringLiteral("https://updates.example/feed");
            if (key == "UpdatePublicKey")
                return QString::fromLatin1(("Ed" + QByteArray(40, 'k')).toBase64());
            if (key == "Version") return QStringLiteral("1.0.0");
            return std::nullopt;
        };
        services.isRoot = [] { return false; };
        services.writable = [](const QString&) { return true; };
        const QString prefix = bundle.path() + "/prefix";
        QDir().mkpath(prefix + "/bin");
        QDir().mkpath(prefix + "/share/tolvi");
        writeFile(prefix + "/bin/tolvi", "#!");
        services.executable = prefix + "/bin/tolvi";
        services.makeController = [this](const auto&, UpdateDelegate&) {
            auto made = std::make_unique<FakeUpdateController>();
            controller = made.get();
            return std::unique_ptr<UpdateController>(std::move(made));
        };
        updater = std::make_unique<AppUpdater>(std::move(services));
    }

    ZurozEdeZez::Services services() {
        if (!updater) updater = std::make_unique<AppUpdater>(AppUpdater::Services{});
        ZurozEdeZez::Services s;
        s.model = [this]() -> TolviModel& {
            if (!model) {
                steps << "model";
                store->setData("native.session", initial.encode());
                model = makeModel([&](TolviModel::Services& services) {
                    services.musicBaseAddress = musicBase;
                    services.nowPlaying = nowPlaying;
                    services.workspace = nullptr;
                });
            }
            return *model;
        };
        s.updater = [this]() -> AppUpdater& { return *updater; };
        s.store = store.get();
        s.delegate.applyAppearance = [this] { steps << "appearance"; };
        s.delegate.model = s.model;
        s.delegate.dockFocusing = [this] { return dockFocusing; };
        s.delegate.setDockFocusing = [this](bool focusing) {
            steps << QStringLiteral("dock %1").arg(focusing);
            if (focusing == dockFocusing) return;
            dockFocusing = focusing;
            ++dockRefreshes;
        };
        s.delegate.resumeScreenAccess = [this](TolviModel&) { steps << "screen access"; };
        s.delegate.touchUpdater = [this] { steps << "updater"; };
        s.showMiniPlayer = [this](std::function<void()>) { ++miniPlayerShows; };
        s.miniPlayerHasPanel = [] { return false; };
        s.quit = [this] { ++quits; };
        s.noticeClock = [this] { return noticeClock; };
        return s;
    }

    // The application, launched: the launch steps ran and the studio is open.
    ZurozEdeZez& launch(const LaunchRequest& own = {}) {
        makeApp();
        app->launch(own);
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->launched(); }));
        return *app;
    }
    ZurozEdeZez& makeApp() {
        app = std::make_unique<ZurozEdeZez>(services());
        QObject::connect(&app->windows(), &WindowRegistry::made, app.get(),
                         [this](const QString& id) { steps << "made " + id; });
        return *app;
    }

    StudioWindow* studioWindow() {
        return qobject_cast<StudioWindow*>(app->windows().window(ZurozEdeZez::studioId));
    }
    // The window in front, with the events of its activation handled.
    static bool bringToFront(QWidget* window) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
};

}  // namespace tolvi::test
