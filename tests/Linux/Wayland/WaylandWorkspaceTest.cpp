// The Wayland workspace on a source played by the test: how a window in front
// becomes an application, when a change is a switch, and what a source that
// stops seeing does. The sources themselves meet real compositors in
// WaylandDesktopTest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Linux/Platform/Wayland/WaylandScreenCapture.h"
#include "Linux/Platform/Wayland/WaylandScreenPermission.h"
#include "Linux/Platform/Wayland/WaylandWorkspace.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;

namespace {

class FakeSource final : public FrontWindowSource {
public:
    std::optional<FrontWindow> front() const override { return front_; }
    Workspace::Reach reach() const override { return reach_; }

    void show(std::optional<FrontWindow> window) {
        front_ = std::move(window);
        emit frontChanged();
    }
    void setReach(Workspace::Reach reach) {
        reach_ = reach;
        emit reachChanged();
    }

private:
    std::optional<FrontWindow> front_;
    Workspace::Reach reach_ = Workspace::Reach::titles;
};

FrontWindow window(const QString& appId, const QString& title = {}, std::uint32_t pid = 0) {
    FrontWindow w;
    w.appId = appId;
    w.title = title;
    w.pid = pid;
    return w;
}

class WaylandWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString apps = dir.path() + "/applications";
        QDir().mkpath(apps);
        entry(apps + "/org.example.Editor.desktop",
              "Name=Editor\nName[ko]=편집기\nIcon=org.example.Editor\n");
        entry(apps + "/firefox-esr.desktop",
              "Name=Firefox ESR\nIcon=firefox-esr\nStartupWMClass=firefox-esr\n");
        entry(apps + "/app.tolvi.Tolvi.desktop", "Name=Tolvi\nIcon=app.tolvi.Tolvi\n");
        auto fake = std::make_unique<FakeSource>();
        source = fake.get();
        WaylandWorkspace::Options options;
        // No bus: sleep and wake play no part here.
        options.system = QDBusConnection(QStringLiteral("none"));
        options.session = QDBusConnection(QStringLiteral("none"));
        options.applicationDirs = QStringList{apps};
        options.messagesLocale = QStringLiteral("ko_KR.UTF-8");
        options.ownDesktopId = QStringLiteral("app.tolvi.Tolvi");
        workspace = std::make_unique<WaylandWorkspace>(std::move(fake), options);
    }

    static void entry(const QString& path, const QByteArray& keys) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n" + keys);
    }

    QString name() const {
        const auto front = workspace->frontApplication();
        return front ? front->name : QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    FakeSource* source = nullptr;
    std::unique_ptr<WaylandWorkspace> workspace;
};

TEST_F(WaylandWorkspaceTest, AnApplicationIdIsNamedByItsEntryAsOnX11) {
    struct Case {
        const char* what;
        FrontWindow window;
        QString name;
        bool self;
    };
    FrontWindow kwin = window(QString(), QStringLiteral("Mozilla"));
    kwin.wmClass = QStringLiteral("firefox-esr");
    kwin.wmInstance = QStringLiteral("Navigator");
    const Case cases[] = {
        {"an app_id", window("org.example.Editor"), "편집기", false},
        {"a desktop file id, as GNOME tells it", window("org.example.Editor.desktop"), "편집기",
         false},
        {"a resource class that an entry names", kwin, "Firefox ESR", false},
        {"no entry: the app_id itself", window("org.example.Unlisted"), "org.example.Unlisted",
         false},
        {"Tolvi's own app_id", window("app.tolvi.Tolvi"), "Tolvi", true},
        {"Tolvi's own process", window("org.example.Editor", {}, std::uint32_t(::getpid())),
         "편집기", true},
        {"Tolvi's own X11 class, through XWayland", window("tolvi"), "tolvi", true},
    };
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("tolvi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->show(c.window);
        ASSERT_TRUE(workspace->frontApplication());
        EXPECT_EQ(workspace->frontApplication()->name, c.name);
        EXPECT_EQ(workspace->frontApplication()->isSelf, c.self);
    }
    QCoreApplication::setApplicationName(name);
}

TEST_F(WaylandWorkspaceTest, ATitleIsReadButIsNoSwitch) {
    WaylandScreenCapture capture(*workspace);
    QSignalSpy switches(workspace.get(), &Workspace::notified);
    source->show(window("org.example.Editor", "Draft one"));
    EXPECT_EQ(switches.count(), 1);
    source->show(window("org.example.Editor", "Draft two"));
    EXPECT_EQ(switches.count(), 1);
    ASSERT_TRUE(workspace->frontTitle());
    EXPECT_EQ(workspace->frontTitle()->app, "편집기");
    EXPECT_EQ(workspace->frontTitle()->title, "Draft two");

    QObject context;
    std::optional<WindowPicture> reading;
    capture.captureFrontWindow(&context, [&](std::optional<WindowPicture> r) { reading = r; });
    EXPECT_FALSE(reading) << "delivered in a later turn";
    QCoreApplication::processEvents();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->title, "Draft two");
    EXPECT_TRUE(reading->picture.isNull());
    EXPECT_EQ(workspace->iconOf("편집기"), "org.example.Editor");
}

// The icons are learnt from what the compositor shows: however many
// applications come to the front, only so many are held, and Tolvi's own is
// never among them.
TEST_F(WaylandWorkspaceTest, IconsAreKeptForABoundedNumberOfApplications) {
    source->show(window("app.tolvi.Tolvi"));
    EXPECT_EQ(workspace->iconOf("Tolvi"), QString());
    const QString apps = dir.path() + "/applications";
    const qsizetype count = WaylandWorkspace::kMaxIcons + 10;
    for (qsizetype i = 0; i < count; ++i) {
        entry(QStringLiteral("%1/org.example.App%2.desktop").arg(apps).arg(i),
              QStringLiteral("Name=App %1\nIcon=app-%1\n").arg(i).toUtf8());
    }
    // One seen first keeps its icon.
    source->show(window("org.example.Editor"));
    for (qsizetype i = 0; i < count; ++i) {
        source->show(window(QStringLiteral("org.example.App%1").arg(i)));
        ASSERT_EQ(name(), QStringLiteral("App %1").arg(i));
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString icon = workspace->iconOf(QStringLiteral("App %1").arg(i));
        if (icon.isEmpty()) continue;
        EXPECT_EQ(icon, QStringLiteral("app-%1").arg(i));
        ++kept;
    }
    EXPECT_EQ(kept, WaylandWorkspace::kMaxIcons - 1);
    EXPECT_EQ(workspace->iconOf("편집기"), "org.example.Editor");
}

TEST_F(WaylandWorkspaceTest, OnlyALastingAbsenceIsNoApplication) {
    source->show(window("org.example.Editor"));
    QSignalSpy switches(workspace.get(), &Workspace::notified);
    // From one window to the next through nothing: one switch, straight on.
    source->show(std::nullopt);
    EXPECT_EQ(name(), "편집기");
    source->show(window("org.example.Unlisted"));
    EXPECT_EQ(name(), "org.example.Unlisted");
    EXPECT_EQ(switches.count(), 1);
    // Nothing for good: no application, once it has lasted.
    source->show(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !workspace->frontApplication(); }, 2000));
    EXPECT_EQ(switches.count(), 2);
}

TEST_F(WaylandWorkspaceTest, EachAbsenceIsTimedFromItsOwnStart) {
    source->show(window("org.example.Editor"));
    QSignalSpy switches(workspace.get(), &Workspace::notified);
    // Two short absences whose sum outlasts the wait: neither is a change.
    // A try where the machine stalled past the wait itself tells nothing.
    constexpr int kSettleMs = 200;  // how long the workspace waits out an absence
    const int part = kSettleMs * 6 / 10;
    int told = 0;
    for (int attempt = 0; attempt < 5 && told < 2; ++attempt) {
        switches.clear();
        QElapsedTimer first, second;
        first.start();
        source->show(std::nullopt);
        QTest::qWait(part);
        source->show(window("org.example.Editor"));
        const qint64 firstLasted = first.elapsed();
        second.start();
        source->show(std::nullopt);
        QTest::qWait(part);
        source->show(window("org.example.Editor"));
        const qint64 secondLasted = second.elapsed();
        QTest::qWait(kSettleMs);
        if (firstLasted >= kSettleMs - 20 ||
            secondLasted >= kSettleMs - 20)
            continue;
        ++told;
        EXPECT_EQ(name(), "편집기");
        EXPECT_EQ(switches.count(), 0);
    }
    EXPECT_GT(told, 0) << "every try stalled past the wait";
}

TEST_F(WaylandWorkspaceTest, ASourceThatStopsSeeingTakesTheFrontWithItAtOnce) {
    WaylandScreenCapture capture(*workspace);
    WaylandScreenPermission permission(*workspace);
    source->show(window("org.example.Editor", "Draft"));
    EXPECT_TRUE(capture.allowed());
    EXPECT_TRUE(permission.granted());
    QSignalSpy reach(workspace.get(), &Workspace::reachChanged);

    // The extension turned off: the Shell says nothing more.
    source->show(std::nullopt);
    source->setReach(Workspace::Reach::needsShellExtension);
    EXPECT_EQ(reach.count(), 1);
    EXPECT_FALSE(workspace->frontApplication());
    EXPECT_FALSE(capture.allowed());
    EXPECT_EQ(permission.state(), ScreenPermission::State::unavailable);

    source->setReach(Workspace::Reach::titles);
    source->show(window("org.example.Editor", "Draft"));
    EXPECT_EQ(name(), "편집기");
    EXPECT_TRUE(permission.granted());
}

}  // namespace
