// The Wayland workspace on a source played by the test: how a window in front
// becomes an application, when a change is a switch, and what a source that
// stops seeing does. The sources themselves meet real compositors in
// WaylandDesktopTest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    void followTitles(bool follow) override { titles = follow; }

    void show(std::optional<FrontWindow> window) {
        front_ = std::move(window);
        emit frontChanged();
    }
    void setReach(Workspace::Reach reach) {
        reach_ = reach;
        emit reachChanged();
    }

    std::optional<bool> titles;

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
        {"Tolvi's own X11 class, through XWayland", window("tolvi"), "Tolvi", true},
    };
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("tolvi"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->show(c.window);
        // Switches this close together are taken as one, a moment later.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto front = workspace->frontApplication();
                return front && front->name == c.name && front->isSelf == c.self;
            },
            1000))
            << this->name().toStdString();
        ASSERT_TRUE(workspace->frontApplication());
        EXPECT_EQ(workspace->frontApplication()->isSelf, c.self);
    }
    QCoreApplication::setApplicationName(name);
}

// An application without a desktop entry has one name whichever session it
// ran in and however the desktop told it: the name X11 gives it, its class.
TEST_F(WaylandWorkspaceTest, AnApplicationWithoutAnEntryHasOneNameOnX11AndWayland) {
    struct Case {
        const char* what;
        WindowIdentity x11;
        FrontWindow wayland;
    };
    // KWin tells no application id without a desktop file; its resource
    // names are the program's, in lower case.
    const auto kwin = [](const QString& name) {
        FrontWindow w;
        w.wmClass = name;
        w.wmInstance = name;
        return w;
    };
    const Case cases[] = {
        // GTK: WM_CLASS ("zenity", "Zenity"), app_id "zenity".
        {"zenity", {"", "", "zenity", "Zenity", 0}, window("zenity")},
        {"zenity on KWin", {"", "", "zenity", "Zenity", 0}, kwin("zenity")},
        // Qt with its application name set: WM_CLASS ("scratchpad",
        // "Scratchpad"), app_id the program's name.
        {"a Qt application", {"", "", "scratchpad", "Scratchpad", 0}, window("scratchpad")},
        {"a Qt application on KWin", {"", "", "scratchpad", "Scratchpad", 0}, kwin("scratchpad")},
        // Through XWayland sway tells the class itself.
        {"xterm through XWayland", {"", "", "xterm", "XTerm", 0}, window("XTerm")},
    };
    DesktopEntryResolver x11(QStringList{dir.path() + "/applications"}, QStringLiteral("C"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->show(c.wayland);
        const QString onX11 = x11.applicationName(c.x11);
        EXPECT_EQ(onX11, c.x11.wmClass) << "the name X11 histories already hold";
        EXPECT_TRUE(QTest::qWaitFor([&] { return name() == onX11; }, 1000))
            << name().toStdString() << " against " << onX11.toStdString();
    }
    // An id with dots is a name as it stands.
    source->show(window("org.example.Unlisted"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return name() == "org.example.Unlisted"; }, 1000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return name() == "Tolvi"; }, 2000)) << name().toStdString();
    EXPECT_EQ(workspace->iconOf("Tolvi"), QString());
    const QString apps = dir.path() + "/applications";
    const qsizetype count = WaylandWorkspace::kMaxIcons + 10;
    for (qsizetype i = 0; i < count; ++i) {
        entry(QStringLiteral("%1/org.example.App%2.desktop").arg(apps).arg(i),
              QStringLiteral("Name=App %1\nIcon=app-%1\n").arg(i).toUtf8());
    }
    // One seen first keeps its icon.
    source->show(window("org.example.Editor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return name() == "편집기"; }, 2000));
    // Each in front long enough to be named: switches closer together are
    // taken as one.
    for (qsizetype i = 0; i < count; ++i) {
        source->show(window(QStringLiteral("org.example.App%1").arg(i)));
        const QString app = QStringLiteral("App %1").arg(i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name() == app; }, 2000)) << app.toStdString();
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return name() == "org.example.Unlisted"; }, 1000));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return name() == "편집기"; }, 1000));
    EXPECT_TRUE(permission.granted());
}

// A source that names a new application thousands of times a second costs a
// switch a tenth of a second at most; the last window named is the one in front.
TEST_F(WaylandWorkspaceTest, AFloodOfSwitchesIsTakenAsAFewAndTheLastWins) {
    source->show(window("org.example.Editor"));
    QSignalSpy switches(workspace.get(), &Workspace::notified);
    QElapsedTimer clock;
    clock.start();
    int shown = 0;
    while (clock.elapsed() < 1000) {
        source->show(window(QStringLiteral("org.example.Flood%1").arg(++shown)));
        QCoreApplication::processEvents();
    }
    EXPECT_GT(shown, 1000);
    EXPECT_LE(switches.count(), 12);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return name() == QStringLiteral("org.example.Flood%1").arg(shown); }, 1000));
    // After a quiet moment a switch is taken at once again.
    QTest::qWait(150);
    source->show(window("org.example.Editor"));
    EXPECT_EQ(name(), "편집기");
}

TEST_F(WaylandWorkspaceTest, TitlesAreFollowedOnlyWhileAskedFor) {
    EXPECT_EQ(source->titles, std::optional<bool>(false));
    workspace->setFollowingTitles(true);
    EXPECT_EQ(source->titles, std::optional<bool>(true));
    workspace->setFollowingTitles(false);
    EXPECT_EQ(source->titles, std::optional<bool>(false));
}

// The extension as built, in its two forms: each lists the Shell versions
// whose API it is written for, together every version from 43 to the
// current release, each once, and each runs in the user's session only.
TEST(GnomeShellExtension, EachFormListsTheVersionsItIsWrittenFor) {
    struct Form {
        const char* folder;
        QStringList versions;
        const char* mustHave;
        const char* mustNotHave;
    };
    const Form forms[] = {
        {"43", {"43", "44"}, "imports.gi", "export default"},
        {"45", {"45", "46", "47", "48", "49"}, "export default class", "imports.gi"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.folder);
        const QString folder =
            QStringLiteral(TOLVI_SHELL_EXTENSIONS "/%1/tolvi@tolvi.app").arg(form.folder);
        QFile metadata(folder + "/metadata.json");
        ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(metadata.readAll(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(root.value("uuid").toString(), "tolvi@tolvi.app");
        QStringList versions;
        for (const QJsonValue& v : root.value("shell-version").toArray()) versions << v.toString();
        EXPECT_EQ(versions, form.versions);
        EXPECT_EQ(root.value("session-modes").toArray(), QJsonArray{"user"});

        QFile script(folder + "/extension.js");
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        const QByteArray text = script.readAll();
        EXPECT_TRUE(text.contains(form.mustHave));
        EXPECT_FALSE(text.contains(form.mustNotHave));
        EXPECT_FALSE(text.contains("@FRONT_WINDOW@"));
        // Told to Tolvi alone: never a signal without a destination.
        EXPECT_TRUE(text.contains("emit_signal(this._follower"));
        EXPECT_FALSE(text.contains("_exported.emit_signal"));
    }
}

}  // namespace
