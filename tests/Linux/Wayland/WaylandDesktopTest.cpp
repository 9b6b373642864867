// The application in front on real desktops: headless sway, KWin, GNOME Shell
// (with Tolvi's extension) and Weston, each started for this program by
// wayland-desktop.sh, and the test desktop's X server, where the same program
// runs to show that both name applications alike. Windows of another process
// (tolvi_test_app) with known application ids and titles take the front in
// turn; the workspace of the session, and the tolvi executable itself on Qt's
// Wayland platform, follow them.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <utility>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "Linux/Platform/Wayland/GnomeShellSource.h"
#include "Linux/Platform/Wayland/KWinScriptSource.h"
#include "Linux/Platform/Wayland/WaylandAppIconSource.h"
#include "Linux/Platform/Wayland/WaylandScreenCapture.h"
#include "Linux/Platform/Wayland/WaylandScreenPermission.h"
#include "Linux/Platform/Wayland/WaylandWorkspace.h"
#include "Linux/Platform/X11/DesktopIconTheme.h"
#include "Linux/Platform/X11/X11AppIconSource.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11ScreenPermission.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Shared/Design/Appearance.h"
#include "Shared/Settings/FormSwitch.h"
#include "Shared/Settings/SettingsForm.h"
#include "tests/Linux/Wayland/TestAppProcess.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Shots.h"
#include "tests/support/TempHome.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;
using vorodudov::DefaultsStore;
using vorodudov::FocusRecord;

namespace {

const QString kAlpha = QStringLiteral("org.tolvi.TestAlpha");
const QString kBeta = QStringLiteral("org.tolvi.TestBeta");
const QString kTolviId = QStringLiteral("app.tolvi.Tolvi");
const QColor kAlphaColour(0xd0, 0x30, 0x30);
const QColor kBetaColour(0x30, 0x60, 0xd0);

bool tellsFront() {
    return testDesktop() != QLatin1String("weston");
}

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

// The two test applications' desktop entries and icons, installed in the
// test's own data folder, where Tolvi and the workspace look.
void installTestApplications() {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    write(data + "/icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
          "[48x48/apps]\nSize=48\nType=Fixed\n");
    // As a Qt application's entry: its X11 windows carry its class.
    const auto install = [&](const QString& id, const QByteArray& name, const QColor& colour) {
        write(data + "/applications/" + id + ".desktop",
              "[Desktop Entry]\nType=Application\nName=" + name +
                  "\nExec=/usr/bin/true\nIcon=" + id.toUtf8() +
                  "\nStartupWMClass=" + id.section('.', -1).toUtf8() + "\n");
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(colour);
        QDir().mkpath(data + "/icons/hicolor/48x48/apps");
        ASSERT_TRUE(icon.save(data + "/icons/hicolor/48x48/apps/" + id + ".png"));
    };
    install(kAlpha, "Test Alpha", kAlphaColour);
    install(kBeta, "Test Beta", kBetaColour);
    // Tolvi's own entry, as the build tree writes it.
    QFile::copy(QStringLiteral(TOLVI_BINARY_DIR "/Linux/app.tolvi.Tolvi.desktop"),
                data + "/applications/app.tolvi.Tolvi.desktop");
    DesktopIconTheme::setUp();
}

QColor colourOf(const QIcon& icon) {
    if (icon.isNull()) return {};
    const QImage image = icon.pixmap(32).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The name the test's own KWin script goes by, beside Tolvi's.
const QString kTestKWinScript = QStringLiteral("tolvi-front-window-test");

// This session's desktop services, chosen as the application chooses them.
// `asTolvi`: the test takes Tolvi's bus name (and gives it back after), as
// GNOME's extension tells the owner of that name alone; a test that runs the
// tolvi executable leaves it to it.
struct SessionDesktop {
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ScreenCapture> capture;
    std::unique_ptr<ScreenPermission> permission;
    std::unique_ptr<AppIconSource> icons;
    bool ownsTolviName = false;

    SessionDesktop() = default;
    SessionDesktop(SessionDesktop&& other) noexcept
        : workspace(std::move(other.workspace)),
          capture(std::move(other.capture)),
          permission(std::move(other.permission)),
          icons(std::move(other.icons)),
          ownsTolviName(std::exchange(other.ownsTolviName, false)) {}
    ~SessionDesktop() {
        icons.reset();
        permission.reset();
        capture.reset();
        workspace.reset();
        if (ownsTolviName) QDBusConnection::sessionBus().unregisterService(kTolviId);
    }

    static SessionDesktop make(bool asTolvi = true) {
        SessionDesktop d;
        if (asTolvi && !onX11Desktop())
            d.ownsTolviName = QDBusConnection::sessionBus().registerService(kTolviId);
        if (onX11Desktop()) {
            X11Workspace::Options options;
            options.ownDesktopId = kTolviId;
            auto workspace = std::make_unique<X11Workspace>(options);
            d.capture = std::make_unique<X11ScreenCapture>(*workspace);
            d.permission = std::make_unique<X11ScreenPermission>();
            d.icons = std::make_unique<X11AppIconSource>();
            d.workspace = std::move(workspace);
            return d;
        }
        WaylandWorkspace::Options options;
        options.ownDesktopId = kTolviId;
        options.kwinScriptName = kTestKWinScript;
        std::unique_ptr<WaylandWorkspace> workspace = WaylandWorkspace::forSession(options);
        if (!workspace) return d;
        // As while a focus phase is read.
        workspace->setFollowingTitles(true);
        d.capture = std::make_unique<WaylandScreenCapture>(*workspace);
        d.permission = std::make_unique<WaylandScreenPermission>(*workspace);
        d.icons = std::make_unique<WaylandAppIconSource>(*workspace);
        d.workspace = std::move(workspace);
        return d;
    }

    QString frontName() const {
        const auto front = workspace->frontApplication();
        return front ? front->name : QString();
    }

    // One reading of the window in front, as the recorder takes it.
    std::optional<WindowPicture> read() {
        std::optional<WindowPicture> reading;
        bool done = false;
        QObject context;
        capture->captureFrontWindow(&context, [&](std::optional<WindowPicture> picture) {
            reading = std::move(picture);
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return reading;
    }
};

// The tolvi executable, as a desktop starts it: the platform is its own choice.
class Tolvi {
public:
    Tolvi() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(TOLVI_BINARY), {});
    }
    ~Tolvi() { stop(); }

    // Its bus name is taken.
    bool ready() {
        return QTest::qWaitFor(
            [this] {
                return process_.state() == QProcess::Running &&
                       QDBusConnection::sessionBus().interface()->isServiceRegistered(
                           QStringLiteral("app.tolvi.Tolvi"));
            },
            60000);
    }
    // A second launch with an address hands it over; the moment (Unix time)
    // the running Tolvi has acted on it.
    static double command(const QString& address) {
        EXPECT_EQ(runProgram(QStringLiteral(TOLVI_BINARY), {address}).exitCode, 0);
        return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    }
    int stop() { return tolvi::test::terminateProgram(process_); }
    // Ends it as a crash would: nothing of its own runs.
    void kill() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

// The record Tolvi stored last, once it has one.
std::optional<FocusRecord> storedRecord() {
    std::optional<FocusRecord> record;
    (void)QTest::qWaitFor(
        [&] {
            DefaultsStore store(DefaultsStore::standardPath());
            const auto data = store.data(QStringLiteral("native.records"));
            const QList<FocusRecord> records =
                data ? FocusRecord::decodeList(*data) : QList<FocusRecord>();
            if (!records.isEmpty()) record = records.first();
            return record.has_value();
        },
        10000);
    return record;
}

QStringList titlesOf(const FocusRecord& record);

// The titles Tolvi has seen so far in the phase it is recording (its running
// record is stored about once a second).
QStringList runningTitles() {
    DefaultsStore store(DefaultsStore::standardPath());
    const auto data = store.data(QStringLiteral("native.activeRecord"));
    const std::optional<FocusRecord> record = data ? FocusRecord::decode(*data) : std::nullopt;
    return record ? titlesOf(*record) : QStringList();
}

// The store Tolvi starts with: English, no sound, recording with screen details.
void prepareStore() {
    QFile::remove(DefaultsStore::standardPath());
    DefaultsStore store(DefaultsStore::standardPath());
    store.setText(QStringLiteral("native.language"), QStringLiteral("en"));
    store.setBoolean(QStringLiteral("native.recording"), true);
    store.setBoolean(QStringLiteral("native.details"), true);
    store.setBoolean(QStringLiteral("native.notifications"), false);
    vorodudov::FocusSession session;
    session.loop = QStringLiteral("none");
    store.setData(QStringLiteral("native.session"), session.encode());
}

QStringList titlesOf(const FocusRecord& record) {
    QStringList titles;
    for (const auto& sighting : record.titles.value_or(QList<vorodudov::TitleSighting>()))
        titles << sighting.title;
    return titles;
}

class WaylandDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installTestApplications();
        warmUpFonts();
    }
};

TEST_F(WaylandDesktop, TheSessionGetsTheBackendOfItsDesktop) {
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace) << "no workspace on " << testDesktop().toStdString();
    const QString desktop = testDesktop();
    const Workspace::Reach expected = desktop == "x11"      ? Workspace::Reach::everything
                                      : desktop == "weston" ? Workspace::Reach::nothing
                                                            : Workspace::Reach::titles;
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.workspace->reach() == expected; }, 5000))
        << int(d.workspace->reach());
    EXPECT_EQ(d.permission->granted(), expected != Workspace::Reach::nothing);
}

TEST_F(WaylandDesktop, NamesTheApplicationInFrontByItsEntryAndReadsItsTitle) {
    if (!tellsFront()) GTEST_SKIP() << "this desktop tells nobody what is in front";
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    TestAppProcess beta(kBeta, QStringLiteral("Beta release checklist"), QStringLiteral("TestBeta"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(beta.ready());

    ASSERT_TRUE(bringToFront(alpha));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 5000))
        << d.frontName().toStdString();
    auto reading = d.read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->app, "Test Alpha");
    EXPECT_EQ(reading->title, "Quarterly plan draft");
    // Titles only on Wayland: no picture, so no text is recognized.
    EXPECT_EQ(reading->picture.isNull(), !onX11Desktop());

    ASSERT_TRUE(bringToFront(beta));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Beta"; }, 5000))
        << d.frontName().toStdString();
    EXPECT_FALSE(d.workspace->frontApplication()->isSelf);

    // A new title is a new reading, not a switch of applications.
    QSignalSpy switches(d.workspace.get(), &Workspace::notified);
    beta.setTitle(QStringLiteral("Beta release notes"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto again = d.read();
            return again && again->title == "Beta release notes";
        },
        5000));
    EXPECT_EQ(switches.count(), 0);

    // The icons are the entries', as the history shows them.
    EXPECT_EQ(colourOf(d.icons->runningApplicationIcon("Test Alpha")), kAlphaColour);
    EXPECT_EQ(colourOf(d.icons->runningApplicationIcon("Test Beta")), kBetaColour);
    EXPECT_EQ(colourOf(d.icons->installedApplicationIcon("Test Beta")), kBetaColour);
}

TEST_F(WaylandDesktop, AnApplicationWithoutAnEntryGoesByItsApplicationId) {
    if (!tellsFront() || onX11Desktop()) GTEST_SKIP() << "a Wayland desktop that tells";
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    TestAppProcess other(QStringLiteral("org.tolvi.Unlisted"), QStringLiteral("Scratch"));
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(bringToFront(other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "org.tolvi.Unlisted"; }, 5000))
        << d.frontName().toStdString();
    EXPECT_TRUE(d.icons->runningApplicationIcon("org.tolvi.Unlisted").isNull());

    // A program's plain name, as GTK tells it, goes by the class GTK gives
    // it on X11.
    TestAppProcess plain(QStringLiteral("scratchpad"), QStringLiteral("Scratch"));
    ASSERT_TRUE(plain.ready());
    ASSERT_TRUE(bringToFront(plain));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Scratchpad"; }, 5000))
        << d.frontName().toStdString();
}

// The unique names on the session bus of the connections of process `pid`.
QStringList connectionsOf(qint64 pid) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QStringList names;
    for (const QString& name : bus->registeredServiceNames().value()) {
        if (name.startsWith(u':') && bus->servicePid(name).value() == uint(pid)) names << name;
    }
    return names;
}

// A program that is not the compositor may not say what is in front: KWin's
// calls come only from KWin's name, the extension's signal only from its own.
TEST_F(WaylandDesktop, OnlyTheCompositorSpeaksForItsWindows) {
    const QString desktop = testDesktop();
    if (desktop != "kwin" && desktop != "gnome") GTEST_SKIP() << "a desktop that tells by bus";
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(bringToFront(alpha));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 5000));

    QDBusConnection rogue =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rogue"));
    ASSERT_TRUE(rogue.isConnected());
    if (desktop == "kwin") {
        // To every connection of this process: the script's calls may come
        // on any of them.
        const QStringList targets = connectionsOf(QCoreApplication::applicationPid());
        ASSERT_FALSE(targets.isEmpty());
        for (const QString& target : targets) {
            auto call = QDBusMessage::createMethodCall(
                target, KWinScriptSource::objectPath,
                QStringLiteral("app.tolvi.Tolvi.KWinFrontWindow"), QStringLiteral("Activated"));
            call << kBeta << QString() << QString() << QStringLiteral("Forged")
                 << QStringLiteral("0") << QStringLiteral("1");
            EXPECT_TRUE(rogue.send(call));
        }
    } else {
        auto signal = QDBusMessage::createSignal(GnomeShellSource::extensionPath,
                                                 GnomeShellSource::extensionInterface,
                                                 QStringLiteral("FrontWindowChanged"));
        signal << kBeta << QStringLiteral("Forged");
        EXPECT_TRUE(rogue.send(signal));
    }
    QTest::qWait(500);
    EXPECT_EQ(d.frontName(), "Test Alpha");
    QDBusConnection::disconnectFromBus(QStringLiteral("rogue"));
}

// The done criterion of the whole feature: the real tolvi, on the desktop's own
// platform, records a focus phase while the two applications take the front
// in turn. Screen readings come at the first credit and every 15 seconds after.
TEST_F(WaylandDesktop, TolviRecordsAFocusPhaseAsTheWindowsTakeTheFront) {
    if (!tellsFront()) GTEST_SKIP() << "covered by the test of a desktop that tells nothing";
    prepareStore();
    SessionDesktop d = SessionDesktop::make(false);
    ASSERT_TRUE(d.workspace);
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    TestAppProcess beta(kBeta, QStringLiteral("Beta release checklist"), QStringLiteral("TestBeta"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(beta.ready());

    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    // Its studio window is Tolvi's own, drawn natively: on Wayland the
    // compositor tells its application id.
    const auto tolviInFront = [&] {
        const auto front = d.workspace->frontApplication();
        return front && front->isSelf;
    };
    // GNOME's extension tells Tolvi alone: the test cannot see it come forward.
    const bool seen = testDesktop() != "gnome";
    for (int attempt = 0; attempt < (seen ? 10 : 1) && !tolviInFront(); ++attempt) {
        askForFront(kTolviId, 0, QStringLiteral("tolvi"));
        (void)QTest::qWaitFor(tolviInFront, 1000);
    }
    if (seen) EXPECT_TRUE(tolviInFront());

    ASSERT_TRUE(bringToFront(alpha));
    const double started = Tolvi::command(QStringLiteral("tolvi://start"));
    const auto secondsIn = [started] {
        return QDateTime::currentMSecsSinceEpoch() / 1000.0 - started;
    };
    // The studio may come forward with the command; the schedule goes on.
    ASSERT_TRUE(bringToFront(alpha));
    // First reading, about a second in: Alpha's title. The next reading comes
    // 15 seconds after one began, or as it ends where it took longer: a
    // window's new text can take that long to read in a sanitizer build. So
    // each step waits for the reading it needs to have landed.
    QTest::qWait(4000);
    ASSERT_TRUE(bringToFront(beta));
    const auto sighted = [](const char* title) {
        return QTest::qWaitFor([title] { return runningTitles().contains(title); }, 120000);
    };
    ASSERT_TRUE(sighted("Quarterly plan draft")) << runningTitles().join(" | ").toStdString();
    const double first = secondsIn();
    // Second reading: Beta's title.
    ASSERT_TRUE(sighted("Beta release checklist")) << runningTitles().join(" | ").toStdString();
    const double second = secondsIn();
    // Then Beta shows a key in its title, which the third reading drops; it
    // begins within 15 seconds and takes about as long as the second did,
    // which began about 16 seconds in or as the first landed.
    const double took = second - std::max(first, 16.0);
    beta.setTitle(QStringLiteral("Deploy notes api_key=8f14e45fceea167a5a36dedd4bea2543"));
    QTest::qWait(std::max(0.0, second + 15 + took + 3 - secondsIn()) * 1000);
    ASSERT_TRUE(bringToFront(alpha));
    QTest::qWait(2000);
    Tolvi::command(QStringLiteral("tolvi://pause"));

    const std::optional<FocusRecord> record = storedRecord();
    ASSERT_TRUE(record);
    const double from = record->start.unixSeconds();
    const double to = record->end().unixSeconds();
    EXPECT_NEAR(from, started, 1.0);
    for (const auto& [app, name] : {std::pair{&alpha, QStringLiteral("Test Alpha")},
                                    std::pair{&beta, QStringLiteral("Test Beta")}}) {
        SCOPED_TRACE(name.toStdString());
        const double expected = app->activeWithin(from, to);
        EXPECT_GT(expected, 2.0);
        EXPECT_NEAR(record->apps.value(name), expected, 0.5);
    }
    const QStringList titles = titlesOf(*record);
    EXPECT_TRUE(titles.contains("Quarterly plan draft")) << titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.contains("Beta release checklist")) << titles.join(" | ").toStdString();
    for (const QString& kept : titles + record->evidence) {
        EXPECT_FALSE(kept.contains("api_key")) << kept.toStdString();
        EXPECT_FALSE(kept.contains("Deploy")) << kept.toStdString();
    }
    EXPECT_EQ(tolvi.stop(), 0);
}

// Another program on the session bus, listening as any program may: for the
// extension's signal from anyone, and asking it what is in front.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(const QString& name)
        : name_(name),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
        bus_.connect(QString(), GnomeShellSource::extensionPath,
                     GnomeShellSource::extensionInterface, QStringLiteral("FrontWindowChanged"),
                     this, SLOT(heard(QString, QString)));
    }
    ~Listener() override { QDBusConnection::disconnectFromBus(name_); }

    QDBusConnection& bus() { return bus_; }
    // What the extension answers this program; an error is no answer.
    QDBusMessage ask(const QString& method) {
        auto call = QDBusMessage::createMethodCall(GnomeShellSource::extensionService,
                                                   GnomeShellSource::extensionPath,
                                                   GnomeShellSource::extensionInterface, method);
        if (method == QLatin1String("Follow")) call << true;
        return bus_.call(call, QDBus::Block, 5000);
    }

    QStringList heardTexts;

public slots:
    void heard(const QString& appId, const QString& title) { heardTexts << appId << title; }

private:
    QString name_;
    QDBusConnection bus_;
};

// Which window is in front, and its title, is Tolvi's to know and no other
// program's: the extension sends nothing anyone else can hear and answers
// nobody else, whether Tolvi runs or not.
TEST_F(WaylandDesktop, TheExtensionTellsTolviAlone) {
    if (testDesktop() != "gnome") GTEST_SKIP() << "GNOME Shell only";
    TestAppProcess alpha(kAlpha, QStringLiteral("Deploy notes api_key=8f14e45f"), QStringLiteral("TestAlpha"));
    TestAppProcess beta(kBeta, QStringLiteral("Beta release checklist"), QStringLiteral("TestBeta"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(beta.ready());
    Listener listener(QStringLiteral("listener"));
    const auto refused = [&](const QString& method) {
        const QDBusMessage answer = listener.ask(method);
        // Refused, and the refusal tells nothing of the window in front.
        return answer.type() == QDBusMessage::ErrorMessage &&
               !answer.errorMessage().contains(QStringLiteral("api_key")) &&
               !answer.errorMessage().contains(QStringLiteral("Beta"));
    };

    // No Tolvi.
    ASSERT_TRUE(bringToFront(alpha));
    ASSERT_TRUE(bringToFront(beta));
    EXPECT_TRUE(refused(QStringLiteral("FrontWindow")));
    EXPECT_TRUE(refused(QStringLiteral("Follow")));

    {
        // Tolvi (this process, under its name) follows; the listener still hears nothing.
        SessionDesktop d = SessionDesktop::make();
        ASSERT_TRUE(d.ownsTolviName);
        ASSERT_TRUE(d.workspace);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Beta"; }, 5000))
            << d.frontName().toStdString();
        ASSERT_TRUE(bringToFront(alpha));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 5000));
        EXPECT_TRUE(refused(QStringLiteral("FrontWindow")));
        EXPECT_TRUE(refused(QStringLiteral("Follow")));
    }
    // Tolvi gone: switches are told to nobody.
    ASSERT_TRUE(bringToFront(beta));
    QTest::qWait(500);
    EXPECT_EQ(listener.heardTexts, QStringList());
}

// Whoever takes the extension's name is not GNOME Shell: it is not believed,
// and the settings go on asking for the extension.
TEST_F(WaylandDesktop, ASecondOwnerOfTheExtensionsNameIsIgnored) {
    if (testDesktop() != "gnome") GTEST_SKIP() << "GNOME Shell only";
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(bringToFront(alpha));
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 5000));

    const auto extensions = [](const QString& method) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), method);
        call << QStringLiteral("tolvi@tolvi.app");
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    };
    // Waits in line for the name, and gets it when the extension is turned off.
    Listener rogue(QStringLiteral("rogue"));
    QDBusConnectionInterface* names = rogue.bus().interface();
    EXPECT_EQ(names->registerService(GnomeShellSource::extensionService,
                                     QDBusConnectionInterface::QueueService,
                                     QDBusConnectionInterface::DontAllowReplacement)
                  .value(),
              QDBusConnectionInterface::ServiceQueued);
    ASSERT_EQ(extensions(QStringLiteral("DisableExtension")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return names->serviceOwner(GnomeShellSource::extensionService).value() ==
                   rogue.bus().baseService();
        },
        10000));
    auto forged = QDBusMessage::createTargetedSignal(
        QDBusConnection::sessionBus().baseService(), GnomeShellSource::extensionPath,
        GnomeShellSource::extensionInterface, QStringLiteral("FrontWindowChanged"));
    forged << kBeta << QStringLiteral("Forged");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rogue.bus().send(forged));
        QTest::qWait(200);
    }
    EXPECT_FALSE(d.workspace->frontApplication());
    EXPECT_EQ(d.workspace->reach(), Workspace::Reach::needsShellExtension);

    // The extension back on and the name its own again: believed again.
    ASSERT_EQ(extensions(QStringLiteral("EnableExtension")).type(), QDBusMessage::ReplyMessage);
    names->unregisterService(GnomeShellSource::extensionService);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 10000))
        << d.frontName().toStdString();
    EXPECT_EQ(d.workspace->reach(), Workspace::Reach::titles);
}

// A title that changes all the time changes nothing while no phase reads it;
// KWin's script and GNOME's extension don't even send it.
TEST_F(WaylandDesktop, TitlesAreToldOnlyWhileFollowed) {
    const QString desktop = testDesktop();
    if (!tellsFront() || onX11Desktop()) GTEST_SKIP() << "a Wayland desktop that tells";
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    auto* wayland = static_cast<WaylandWorkspace*>(d.workspace.get());
    TestAppProcess alpha(kAlpha, QStringLiteral("Clock 0"), QStringLiteral("TestAlpha"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(bringToFront(alpha));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 5000));

    wayland->setFollowingTitles(false);
    const auto title = [&] {
        const auto front = wayland->frontTitle();
        return front ? front->title : QStringLiteral("<none>");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return title().isEmpty(); }, 5000)) << title().toStdString();
    QSignalSpy told(&wayland->source(), &FrontWindowSource::frontChanged);
    for (int i = 1; i <= 10; ++i) {
        alpha.setTitle(QStringLiteral("Clock %1").arg(i));
        QTest::qWait(100);
    }
    QTest::qWait(500);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(d.frontName(), "Test Alpha");

    wayland->setFollowingTitles(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return title() == "Clock 10"; }, 5000)) << title().toStdString();
    alpha.setTitle(QStringLiteral("Clock 11"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return title() == "Clock 11"; }, 5000)) << title().toStdString();
}

// Windows KWin's scripting shows as its own objects: one per script loaded.
int kwinScripts() {
    auto call = QDBusMessage::createMethodCall(
        KWinScriptSource::kwinService, QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    const QString xml = reply.arguments().value(0).toString();
    static const QRegularExpression node(QStringLiteral("<node name=\"[0-9]+\"/>"));
    return int(xml.count(node));
}

bool kwinScriptLoaded(const QString& name) {
    auto call = QDBusMessage::createMethodCall(KWinScriptSource::kwinService,
                                               QStringLiteral("/Scripting"),
                                               QStringLiteral("org.kde.kwin.Scripting"),
                                               QStringLiteral("isScriptLoaded"));
    call << name;
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).arguments().value(0).toBool();
}

QStringList scriptFiles() {
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
        .entryList({QStringLiteral("tolvi-kwin-*.js")}, QDir::Files);
}

// Tolvi's script in KWin: one while it runs, also after a crash of the
// last one; none, and no file, once it has quit.
TEST_F(WaylandDesktop, KWinKeepsOneScriptOfTolviAndNothingAfterIt) {
    if (testDesktop() != "kwin") GTEST_SKIP() << "KWin only";
    prepareStore();
    const QString tolviScript = QStringLiteral("tolvi-front-window");
    // Earlier tests' scripts are gone first: KWin numbers its scripts by
    // their place in its list, so one it takes out (a moment after it
    // answers the call to) may leave its number to the next, and two
    // scripts then show as one.
    const QString activation = takeOutKWinActivation();
    for (const QString& earlier :
         {kTestKWinScript, QStringLiteral("tolvi-front-window-mini-player"), activation})
        EXPECT_TRUE(QTest::qWaitFor([&] { return !kwinScriptLoaded(earlier); }, 5000));
    const int others = kwinScripts();
    ASSERT_FALSE(kwinScriptLoaded(tolviScript));
    const auto running = [&] {
        // Loaded, and read by KWin: the file has gone.
        return kwinScriptLoaded(tolviScript) && scriptFiles().isEmpty();
    };
    {
        Tolvi crashing;
        ASSERT_TRUE(crashing.ready());
        ASSERT_TRUE(QTest::qWaitFor(running, 10000)) << scriptFiles().join(' ').toStdString();
        EXPECT_EQ(kwinScripts(), others + 1);
        crashing.kill();
    }
    EXPECT_TRUE(kwinScriptLoaded(tolviScript)) << "left behind by the crash";

    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    ASSERT_TRUE(QTest::qWaitFor(running, 10000)) << scriptFiles().join(' ').toStdString();
    EXPECT_EQ(kwinScripts(), others + 1);
    EXPECT_EQ(tolvi.stop(), 0);
    EXPECT_FALSE(kwinScriptLoaded(tolviScript));
    EXPECT_EQ(kwinScripts(), others);
    EXPECT_EQ(scriptFiles(), QStringList());
}

// Someone floods Tolvi with windows in front: it is not believed, and Tolvi
// keeps answering the media keys meanwhile.
TEST_F(WaylandDesktop, AFloodOfForgedWindowsLeavesTolviAnswering) {
    const QString desktop = testDesktop();
    if (desktop != "kwin" && desktop != "gnome") GTEST_SKIP() << "a desktop that tells by bus";
    prepareStore();
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(bringToFront(alpha));
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    Tolvi::command(QStringLiteral("tolvi://start"));
    // The studio may come forward with the command, a moment after it:
    // Alpha is brought back until it stays in front.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ASSERT_TRUE(bringToFront(alpha));
        QTest::qWait(1500);
        if (alpha.isFront()) break;
    }
    ASSERT_TRUE(alpha.isFront());
    const QString target =
        QDBusConnection::sessionBus().interface()->serviceOwner(kTolviId).value();
    ASSERT_FALSE(target.isEmpty());
    // On KWin every connection of Tolvi's is flooded: its script's calls may
    // come on any of them.
    const QStringList targets =
        desktop == "kwin"
            ? connectionsOf(QDBusConnection::sessionBus().interface()->servicePid(target).value())
            : QStringList{target};
    ASSERT_FALSE(targets.isEmpty());

    Listener rogue(QStringLiteral("flood"));
    auto mpris = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.tolvi"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    mpris << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    QDBusConnection asker =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("asker"));
    qint64 slowest = 0;
    int asks = 0;
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    qint64 nextAsk = 0;
    // 10,000 a second, each a new application, for 20 seconds.
    while (clock.elapsed() < 20000) {
        const qint64 due = clock.elapsed() * 10;
        for (; sent < due; ++sent) {
            const QString app = QStringLiteral("org.tolvi.Flood%1").arg(sent);
            QDBusMessage forged;
            if (desktop == "gnome") {
                forged = QDBusMessage::createTargetedSignal(
                    target, GnomeShellSource::extensionPath, GnomeShellSource::extensionInterface,
                    QStringLiteral("FrontWindowChanged"));
                forged << app << app;
            } else {
                forged = QDBusMessage::createMethodCall(
                    targets[sent % targets.size()], KWinScriptSource::objectPath,
                    QStringLiteral("app.tolvi.Tolvi.KWinFrontWindow"), QStringLiteral("Activated"));
                forged << app << app << app << app << QStringLiteral("0") << QStringLiteral("1");
                forged.setAutoStartService(false);
            }
            rogue.bus().send(forged);
        }
        if (clock.elapsed() >= nextAsk) {
            nextAsk += 500;
            QElapsedTimer asked;
            asked.start();
            ++asks;
            const QDBusMessage reply = asker.call(mpris, QDBus::Block, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage) ++answered;
            slowest = std::max(slowest, asked.elapsed());
        }
        QTest::qWait(1);
    }
    // A flood went out, and every question asked during it was answered.
    // How fast is the benchmark's to say (a sanitizer build is slow here);
    // the slowest answer is printed for a look.
    EXPECT_TRUE(alpha.isFront());
    // The flood goes at this process's own pace, which falls with the
    // machine's load; a thousand a second is still far past any person.
    EXPECT_GE(sent, 20000);
    EXPECT_GE(asks, 3);
    EXPECT_EQ(answered, asks);
    std::cout << "forged " << sent << ", asked " << asks << ", slowest answer " << slowest
              << " ms" << std::endl;
    EXPECT_EQ(asker.call(mpris, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    QDBusConnection::disconnectFromBus(QStringLiteral("asker"));

    Tolvi::command(QStringLiteral("tolvi://pause"));
    const std::optional<FocusRecord> record = storedRecord();
    ASSERT_TRUE(record);
    EXPECT_LE(record->apps.size(), FocusRecord::kMaxApps + 1);
    for (const QString& app : record->apps.keys())
        EXPECT_FALSE(app.startsWith("org.tolvi.Flood")) << app.toStdString();
    QStringList apps;
    for (auto it = record->apps.cbegin(); it != record->apps.cend(); ++it)
        apps << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    EXPECT_GT(record->apps.value("Test Alpha"), 15.0)
        << apps.join(", ").toStdString() << "; " << record->total() << " s in all";
    EXPECT_EQ(tolvi.stop(), 0);
}

// The mini player in a process of its own (tolvi_test_mini_player) on this
// desktop's Wayland platform.
class MiniPlayerProcess {
public:
    MiniPlayerProcess() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath() + QStringLiteral("/mini-config"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TOLVI_TEST_MINI_PLAYER), {});
    }
    ~MiniPlayerProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(3000);
    }
    // The window is on screen; its process id.
    qint64 shown() {
        (void)QTest::qWaitFor([this] { return read().startsWith("shown "); }, 20000);
        return lines_.join(' ').contains("shown ") ? process_.processId() : 0;
    }
    // Closes it; whether it kept a frame.
    std::optional<bool> closeAndStored() {
        process_.write("quit\n");
        if (!QTest::qWaitFor([this] { return read().startsWith("stored "); }, 10000))
            return std::nullopt;
        return lines_.last() == "stored yes";
    }

private:
    QByteArray read() {
        while (process_.canReadLine()) lines_ << process_.readLine().trimmed();
        return lines_.isEmpty() ? QByteArray() : lines_.last();
    }
    QProcess process_;
    QByteArrayList lines_;
};

// Sway's tree, as swaymsg prints it.
QJsonObject swayTree() {
    const auto run = runProgram(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"});
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// The node of the window of process `pid`, and whether it floats.
std::optional<std::pair<QJsonObject, bool>> swayWindowOf(const QJsonObject& node, qint64 pid,
                                                         bool floating = false) {
    if (node.value("pid").toInteger() == pid) return std::pair{node, floating};
    for (const char* list : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(list).toArray()) {
            const bool floats = floating || QByteArray(list) == "floating_nodes";
            if (auto found = swayWindowOf(child.toObject(), pid, floats)) return found;
        }
    }
    return std::nullopt;
}

// What KWin tells of the windows of a process and of another application:
// a script reports each, by its place in the stacking order.
class KWinStack : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tolvi.Tolvi.TestStack")
public:
    struct Entry {
        bool keepAbove = false;
        int place = -1;
    };

    KWinStack() {
        QDBusConnection::sessionBus().registerObject(QStringLiteral("/TestStack"), this,
                                                     QDBusConnection::ExportScriptableSlots);
    }
    ~KWinStack() override { QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/TestStack")); }

    // Asks KWin, and waits for the two answers.
    bool read(qint64 pid, const QString& appId) {
        mine = {};
        theirs = {};
        const QString path = homePath() + QStringLiteral("/stack.js");
        QFile script(path);
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // KWin 5 hands the desktop file name over as a byte array.
        script.write(QStringLiteral(
                         "function text(v) {"
                         "  if (!(v instanceof ArrayBuffer)) return String(v);"
                         "  var b = new Uint8Array(v), s = '';"
                         "  for (var j = 0; j < b.length; ++j) s += String.fromCharCode(b[j]);"
                         "  return s; }"
                         // KWin 6 lists the windows bottom to top; KWin 5
                         // gives each window its place.
                         "var ws = workspace.stackingOrder;"
                         "var list = ws ? ws : workspace.clientList();"
                         "for (var i = 0; i < list.length; ++i) {"
                         "  var w = list[i];"
                         "  var mine = w.pid === %1, theirs = text(w.desktopFileName) === '%2';"
                         "  if (mine || theirs) callDBus('%3', '/TestStack', 'app.tolvi.Tolvi.TestStack',"
                         "    'Seen', mine, w.keepAbove === true, String(ws ? i : w.stackingOrder)); }")
                         .arg(pid)
                         .arg(appId, QDBusConnection::sessionBus().baseService())
                         .toUtf8());
        script.close();
        const auto scripting = [](const QString& method, const QVariantList& arguments) {
            auto call = QDBusMessage::createMethodCall(
                KWinScriptSource::kwinService, QStringLiteral("/Scripting"),
                QStringLiteral("org.kde.kwin.Scripting"), method);
            call.setArguments(arguments);
            return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        };
        static int reads = 0;
        const QString name = QStringLiteral("tolvi-test-stack-%1").arg(++reads);
        scripting(QStringLiteral("loadScript"), {path, name});
        scripting(QStringLiteral("start"), {});
        const bool answered =
            QTest::qWaitFor([&] { return mine.place >= 0 && theirs.place >= 0; }, 5000);
        scripting(QStringLiteral("unloadScript"), {name});
        return answered;
    }

    Entry mine;
    Entry theirs;

public slots:
    // The place comes as text: KWin may send a script's number as a double.
    Q_SCRIPTABLE void Seen(bool isMine, bool keepAbove, const QString& place) {
        (isMine ? mine : theirs) = Entry{keepAbove, place.toInt()};
    }
};

// The mini player floats at its own size on Sway, stays above a window
// activated after it on KWin, and keeps no frame from a Wayland session.
TEST_F(WaylandDesktop, TheMiniPlayerFloatsAboveAndKeepsNoPlace) {
    const QString desktop = testDesktop();
    if (desktop != "sway" && desktop != "kwin") GTEST_SKIP() << "Sway and KWin";
    MiniPlayerProcess mini;
    const qint64 pid = mini.shown();
    ASSERT_NE(pid, 0);
    if (desktop == "sway") {
        std::optional<std::pair<QJsonObject, bool>> node;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (node = swayWindowOf(swayTree(), pid)).has_value(); },
                                    5000));
        EXPECT_TRUE(node->second) << "tiled";
        const QJsonObject rect = node->first.value("window_rect").toObject();
        // Its first size, not a share of the screen.
        EXPECT_EQ(rect.value("width").toInt(), 300) << QJsonDocument(rect).toJson().toStdString();
        EXPECT_EQ(rect.value("height").toInt(), 340) << QJsonDocument(rect).toJson().toStdString();
        // Still floating once it may be resized again.
        QTest::qWait(1000);
        node = swayWindowOf(swayTree(), pid);
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->second);
    } else {
        TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
        ASSERT_TRUE(alpha.ready());
        ASSERT_TRUE(bringToFront(alpha));
        KWinStack stack;
        ASSERT_TRUE(stack.read(pid, kAlpha));
        EXPECT_TRUE(stack.mine.keepAbove);
        EXPECT_GT(stack.mine.place, stack.theirs.place) << "behind the window activated after it";
    }
    EXPECT_EQ(mini.closeAndStored(), std::optional<bool>(false));
}

TEST_F(WaylandDesktop, WhereTheDesktopTellsNothingTolviRecordsUnobservedTime) {
    if (tellsFront()) GTEST_SKIP() << "only where the desktop tells nothing";
    prepareStore();
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    ASSERT_TRUE(alpha.ready());
    Tolvi tolvi;
    ASSERT_TRUE(tolvi.ready());
    Tolvi::command(QStringLiteral("tolvi://start"));
    QTest::qWait(3000);
    Tolvi::command(QStringLiteral("tolvi://pause"));
    const std::optional<FocusRecord> record = storedRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->apps.keys(), QStringList{ActivityName::unobserved});
    EXPECT_GT(record->total(), 2.0);
    EXPECT_FALSE(record->titles.has_value());
    EXPECT_TRUE(record->evidence.isEmpty());
    EXPECT_EQ(tolvi.stop(), 0);
}

// The settings form on this desktop's services: what stays unavailable is
// said, in English and Korean, light and dark.
class WaylandSettings : public WaylandDesktop {
protected:
    void TearDown() override {
        form.reset();
        model.reset();
        Appearance::setStore(nullptr);
        Appearance::apply(QStringLiteral("light"));
    }

    SettingsForm& open(SessionDesktop& d) {
        model = harness.makeModel();
        SettingsForm::Services s;
        s.store = harness.store.get();
        s.screenPermission = d.permission.get();
        s.workspace = d.workspace.get();
        form = std::make_unique<SettingsForm>(*model, s);
        form->resize(460, 760);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    QString note() const {
        QLabel* line = form->detailsUnavailableLine();
        return line->isVisibleTo(form.get()) ? line->text() : QString();
    }

    void shoot(const QString& name) {
        Appearance::setStore(harness.store.get());
        for (const char* scheme : {"light", "dark"}) {
            Appearance::apply(QString::fromLatin1(scheme));
            QCoreApplication::processEvents();
            for (const auto language : {vorodudov::AppLanguage::en, vorodudov::AppLanguage::ko}) {
                model->setLanguage(language);
                QCoreApplication::processEvents();
                const QImage shot = grab(*form, form->palette().color(QPalette::Window));
                saveShot(shot, QStringLiteral("wayland-settings-%1-%2-%3")
                                   .arg(name, scheme,
                                        language == vorodudov::AppLanguage::ko ? "ko" : "en"));
            }
        }
        model->setLanguage(vorodudov::AppLanguage::en);
        Appearance::apply(QStringLiteral("light"));
    }

    ModelHarness harness;
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<SettingsForm> form;
};

TEST_F(WaylandSettings, TheFormSaysWhatThisDesktopKeepsBack) {
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    SettingsForm& f = open(d);
    const QString desktop = testDesktop();
    if (desktop == "x11") {
        EXPECT_EQ(note(), QString());
        EXPECT_TRUE(f.detailsSwitch()->isEnabled());
    } else if (desktop == "weston") {
        EXPECT_TRUE(note().startsWith("This desktop doesn't tell other apps")) << note().toStdString();
        EXPECT_FALSE(f.detailsSwitch()->isEnabled());
    } else {
        EXPECT_TRUE(note().startsWith("On Wayland only the front window's title is read"))
            << note().toStdString();
        EXPECT_TRUE(f.detailsSwitch()->isEnabled());
    }
    shoot(desktop);
}

// GNOME Shell refuses an extension that leaves its version out: the settings
// say so, rather than send the user to turn on what can't run.
TEST_F(WaylandSettings, AnExtensionRefusedAsOutOfDateIsSaidToBe) {
    if (testDesktop() != "gnome-outdated") GTEST_SKIP() << "GNOME Shell refusing the extension";
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return d.workspace->reach() == Workspace::Reach::shellExtensionOutOfDate; }, 10000))
        << int(d.workspace->reach());
    SettingsForm& f = open(d);
    EXPECT_TRUE(note().startsWith("This version of GNOME Shell refuses the installed Tolvi Shell "
                                  "extension"))
        << note().toStdString();
    EXPECT_FALSE(f.detailsSwitch()->isEnabled());
    EXPECT_FALSE(d.workspace->frontApplication());
    shoot(QStringLiteral("gnome-extension-out-of-date"));
}

TEST_F(WaylandSettings, OnGnomeTheExtensionIsNeededAndFollowed) {
    if (testDesktop() != "gnome") GTEST_SKIP() << "GNOME Shell only";
    SessionDesktop d = SessionDesktop::make();
    ASSERT_TRUE(d.workspace);
    TestAppProcess alpha(kAlpha, QStringLiteral("Quarterly plan draft"), QStringLiteral("TestAlpha"));
    ASSERT_TRUE(alpha.ready());
    ASSERT_TRUE(bringToFront(alpha));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 5000));
    SettingsForm& f = open(d);

    const auto extensions = [](const QString& method) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), method);
        call << QStringLiteral("tolvi@tolvi.app");
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    };
    ASSERT_EQ(extensions(QStringLiteral("DisableExtension")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return d.workspace->reach() == Workspace::Reach::needsShellExtension; }, 10000));
    // Nothing is in front as far as Tolvi can tell: the time is unobserved.
    EXPECT_FALSE(d.workspace->frontApplication());
    EXPECT_FALSE(d.read());
    EXPECT_TRUE(note().contains("Tolvi's Shell extension")) << note().toStdString();
    EXPECT_FALSE(f.detailsSwitch()->isEnabled());
    shoot(QStringLiteral("gnome-without-extension"));

    ASSERT_EQ(extensions(QStringLiteral("EnableExtension")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.frontName() == "Test Alpha"; }, 10000));
    EXPECT_EQ(d.workspace->reach(), Workspace::Reach::titles);
    EXPECT_TRUE(note().startsWith("On Wayland only")) << note().toStdString();
    EXPECT_TRUE(f.detailsSwitch()->isEnabled());
}

}  // namespace

#include "WaylandDesktopTest.moc"
