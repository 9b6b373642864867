// The tolvi executable on the headless desktop, driven from outside as a user
// and the desktop would: xprop and xdotool on its window, gdbus and a second
// launch on the session bus, gio with the desktop entry. Its state is read
// from the store it writes, in the test's own home.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <optional>
#include <utility>

#include "Core/DefaultsStore.h"
#include "Core/FocusSession.h"
#include "tests/Linux/X11/TestWindowProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProgram.h"

using tolvi::test::runProgram;
using tolvi::test::TestWindowProcess;
using vorodudov::DefaultsStore;
using vorodudov::FocusSession;

namespace {

const QString kBinary = QStringLiteral(TOLVI_BINARY);
const QString kService = QStringLiteral("app.tolvi.Tolvi");

// The session the running Tolvi stored last.
std::optional<FocusSession> storedSession() {
    DefaultsStore store(DefaultsStore::standardPath());
    const auto data = store.data("native.session");
    return data ? FocusSession::decode(*data) : std::nullopt;
}
bool running() {
    const auto session = storedSession();
    return session && session->running();
}

quint32 activeWindow() {
    const QString out = runProgram("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).out;
    const auto match = QRegularExpression("# (0x[0-9a-f]+)").match(out);
    return match.hasMatch() ? match.captured(1).toUInt(nullptr, 16) : 0;
}

// Asks the window manager to close a window, as its close button does.
void closeWindow(quint32 window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// One running Tolvi, started the way a desktop starts it.
class Tolvi {
public:
    explicit Tolvi(const QStringList& arguments = {},
                   const QList<std::pair<QString, QString>>& environment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) env.insert(name, value);
        // As on a Wayland session: Tolvi still chooses X11 itself.
        env.remove("QT_QPA_PLATFORM");
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("WAYLAND_DISPLAY", "tolvi-test-no-such-display");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(kBinary, arguments);
    }
    ~Tolvi() { stop(); }

    // The bus name is taken and the studio window shown.
    bool ready() {
        if (!QTest::qWaitFor(
                [] {
                    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService);
                },
                30000))
            return false;
        window_ = findWindow();
        return window_ != 0;
    }
    quint32 window() const { return window_; }

    static quint32 findWindow() {
        const auto found =
            runProgram("xdotool", {"search", "--sync", "--onlyvisible", "--class", "^tolvi$"});
        return found.out.split('\n').value(0).toUInt();
    }

    // SIGTERM ends it like "Quit Tolvi"; the exit code.
    int stop() { return tolvi::test::terminateProgram(process_); }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    quint32 window_ = 0;
};

class TolviApp : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(DefaultsStore::standardPath());
        DefaultsStore store(DefaultsStore::standardPath());
        store.setText("native.language", "en");
        // No sound in these tests: the sound group is off.
        FocusSession session;
        session.loop = "none";
        store.setData("native.session", session.encode());
    }

    static int gdbus(const QString& method, const QStringList& arguments) {
        QStringList call{"call",          "--session",
                         "--dest",        kService,
                         "--object-path", "/app/tolvi/Tolvi",
                         "--method",      "org.freedesktop.Application." + method};
        return runProgram("gdbus", call + arguments).exitCode;
    }
};

// An idle Tolvi has nothing of sound in memory: Qt Multimedia, the sound
// server's library and the players' module come with the first play.
TEST_F(TolviApp, SoundLibrariesAreLoadedOnlyWithTheFirstPlay) {
    {
        DefaultsStore store(DefaultsStore::standardPath());
        FocusSession session;
        session.loop = "waves";
        session.trackID = "waves_1";
        store.setData("native.session", session.encode());
    }
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    const auto mapped = [&](const char* library) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(tolvi.pid()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray("/") + library);
    };
    const char* libraries[] = {"libtolvi_audio", "libQt6Multimedia", "libpulse"};
    for (const char* library : libraries) EXPECT_FALSE(mapped(library)) << library << " while idle";

    const QStringList mpris{"call",          "--session",
                            "--dest",        "org.mpris.MediaPlayer2.tolvi",
                            "--object-path", "/org/mpris/MediaPlayer2",
                            "--method"};
    ASSERT_EQ(
        runProgram("gdbus", mpris + QStringList{"org.mpris.MediaPlayer2.Player.Play"}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapped("libpulse"); }, 10000));
    for (const char* library : libraries) EXPECT_TRUE(mapped(library)) << library << " after play";
    EXPECT_EQ(
        runProgram("gdbus", mpris + QStringList{"org.mpris.MediaPlayer2.Player.Pause"}).exitCode,
        0);
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, ItsWindowCarriesTheClassTheIconAndTheTitle) {
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    const QString props = runProgram("xprop", {"-id", QString::number(tolvi.window()), "WM_CLASS",
                                               "_NET_WM_NAME", "_NET_WM_ICON"})
                              .out;
    EXPECT_TRUE(props.contains("WM_CLASS(STRING) = \"tolvi\", \"tolvi\""))
        << props.left(300).toStdString();
    EXPECT_TRUE(props.contains("_NET_WM_NAME(UTF8_STRING) = \"Tolvi\""))
        << props.left(300).toStdString();
    EXPECT_TRUE(props.contains("_NET_WM_ICON(CARDINAL) = ")) << props.left(300).toStdString();
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, TheApplicationInterfaceOnTheBus) {
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    // Another window in front: a request brings the studio forward anyway.
    TestWindowProcess other({"--class", "otherapp,OtherApp"});
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(other.activate([&] { return activeWindow() == other.id(); }));
    EXPECT_EQ(gdbus("Activate", {"{}"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == tolvi.window(); }, 5000));

    EXPECT_EQ(gdbus("Open", {"['tolvi://start']", "{}"}), 0);
    EXPECT_TRUE(QTest::qWaitFor(running, 5000));
    ASSERT_TRUE(other.activate([&] { return activeWindow() == other.id(); }));
    EXPECT_EQ(gdbus("ActivateAction", {"pause", "[]", "{'desktop-startup-id': <'gdbus_TIME0'>}"}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !running(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == tolvi.window(); }, 5000));
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, ALaterLaunchHandsItsAddressOverAndEnds) {
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    EXPECT_EQ(runProgram(kBinary, {"tolvi://toggle"}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor(running, 5000));
    EXPECT_EQ(runProgram(kBinary, {"tolvi://toggle"}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !running(); }, 5000));

    // Only the exact commands act; a megabyte of address is ignored too.
    for (const QString& address :
         {QStringLiteral("TOLVI://start"), QStringLiteral("tolvi://start.evil"),
          QStringLiteral("tolvi://START")})
        EXPECT_EQ(runProgram(kBinary, {address}).exitCode, 0) << address.toStdString();
    auto open = QDBusMessage::createMethodCall(kService, "/app/tolvi/Tolvi",
                                               "org.freedesktop.Application", "Open");
    open << QStringList{"tolvi://start" + QString(1 << 20, 'a')} << QVariantMap();
    EXPECT_EQ(QDBusConnection::sessionBus().call(open, QDBus::Block, 10000).type(),
              QDBusMessage::ReplyMessage);
    QTest::qWait(300);
    EXPECT_FALSE(running());
    EXPECT_TRUE(tolvi.isRunning());
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, AnActionOfTheFirstLaunchRunsAfterTheLaunch) {
    Tolvi tolvi({"--action=start"});
    ASSERT_TRUE(tolvi.ready());
    EXPECT_TRUE(QTest::qWaitFor(running, 5000));
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, ClosingTheStudioKeepsTolviRunningAndActivateBringsItBack) {
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    closeWindow(tolvi.window());
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return runProgram("xdotool", {"search", "--onlyvisible", "--class", "^tolvi$"})
                .out.isEmpty();
        },
        5000));
    QTest::qWait(200);
    EXPECT_TRUE(tolvi.isRunning());
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    EXPECT_EQ(gdbus("Activate", {"{}"}), 0);
    const quint32 again = Tolvi::findWindow();
    EXPECT_NE(again, 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == again; }, 5000));
    EXPECT_EQ(tolvi.stop(), 0);
}

// Tolvi ends without tearing anything down; on its way out the store's
// journal goes into the file, so the file alone holds what it stored (a copy
// of it, or a read-only medium without the journal's index, reads it all).
TEST_F(TolviApp, QuittingLeavesTheStoreWholeInItsFile) {
    Tolvi tolvi({"tolvi://start"});
    ASSERT_TRUE(tolvi.ready());
    ASSERT_TRUE(QTest::qWaitFor(running, 5000));
    EXPECT_EQ(tolvi.stop(), 0);
    const QString path = DefaultsStore::standardPath();
    EXPECT_LE(QFileInfo(path + "-wal").size(), 0);
    QTemporaryDir aside;
    ASSERT_TRUE(QFile::copy(path, aside.filePath("defaults.sqlite3")));
    DefaultsStore copy(aside.filePath("defaults.sqlite3"));
    const auto data = copy.data("native.session");
    ASSERT_TRUE(data);
    const auto session = FocusSession::decode(*data);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->running());
}

TEST_F(TolviApp, WithoutASessionBusItRunsAlone) {
    Tolvi tolvi({"tolvi://start"},
                {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvi-test-bus"}});
    EXPECT_NE(Tolvi::findWindow(), 0u);
    EXPECT_TRUE(QTest::qWaitFor(running, 10000));
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, GioOpensTolviAddressesThroughTheDesktopEntry) {
    QTemporaryDir data;
    const QString applications = data.path() + "/applications";
    ASSERT_TRUE(QDir().mkpath(applications));
    ASSERT_TRUE(QFile::copy(TOLVI_DESKTOP_ENTRY, applications + "/app.tolvi.Tolvi.desktop"));
    EXPECT_EQ(
        runProgram("desktop-file-validate", {applications + "/app.tolvi.Tolvi.desktop"}).exitCode,
        0);
    ASSERT_EQ(runProgram("update-desktop-database", {applications}).exitCode, 0);

    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("XDG_DATA_DIRS", data.path() + "/none");
    gio.setProcessEnvironment(env);
    gio.start("gio", {"open", "tolvi://start"});
    ASSERT_TRUE(gio.waitForFinished(20000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(running, 10000));
    EXPECT_EQ(tolvi.stop(), 0);
}

TEST_F(TolviApp, TheStudioWindowInEnglishAndKoreanLightAndDark) {
    const QString folder = QStringLiteral(TOLVI_BINARY_DIR "/shots");
    QDir().mkpath(folder);
    for (const char* language : {"en", "ko"}) {
        for (const char* appearance : {"light", "dark"}) {
            const QString name = QStringLiteral("app-studio-%1-%2").arg(language, appearance);
            SCOPED_TRACE(name.toStdString());
            {
                DefaultsStore store(DefaultsStore::standardPath());
                store.setText("native.language", language);
                store.setText("native.appearance", appearance);
            }
            Tolvi tolvi;
            ASSERT_TRUE(tolvi.ready());
            QTest::qWait(500);
            const QImage shot =
                QGuiApplication::primaryScreen()->grabWindow(tolvi.window()).toImage();
            ASSERT_FALSE(shot.isNull());
            shot.save(folder + "/" + name + ".png");
            // Low on the page, left of the sound pane: the text background.
            const QColor page = shot.pixelColor(30, shot.height() - 40);
            if (QLatin1String(appearance) == QLatin1String("dark")) {
                EXPECT_LT(page.lightness(), 80);
            } else {
                EXPECT_GT(page.lightness(), 230);
            }
            EXPECT_EQ(tolvi.stop(), 0);
        }
    }
}

// An idle Tolvi maps nothing of the network, hashes or signatures: Qt
// Network (and Kerberos, libproxy), libcrypto and libsodium come with the
// first download, thumbnail or update.
TEST_F(TolviApp, NetworkAndCryptoLibrariesAreNotLoadedWhileIdle) {
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    QTest::qWait(1000);  // past the first paint: what comes after it counts too
    QFile maps(QStringLiteral("/proc/%1/maps").arg(tolvi.pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    const auto isMapped = [&](const char* library) {
        return mapped.contains(QByteArray("/") + library);
    };
    for (const char* library : {"libtolvi_network", "libcrypto.so", "libssl.so", "libsodium"})
        EXPECT_FALSE(isMapped(library)) << library << " while idle";
    // Qt Multimedia needs Qt Network: where sound is linked in, it comes with it.
    if (!isMapped("libQt6Multimedia")) {
        for (const char* library : {"libQt6Network", "libgssapi_krb5", "libproxy"})
            EXPECT_FALSE(isMapped(library)) << library << " while idle";
    }
    EXPECT_EQ(tolvi.stop(), 0);
}

}  // namespace
