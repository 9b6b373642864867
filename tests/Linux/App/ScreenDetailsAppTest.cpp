// The tolvi executable with screen details on, each run on an X server and
// window manager of its own (so its display can be taken away) and without a
// session bus (so it runs alone beside the other tests' Tolvi). What it kept
// is read from its store afterwards, every file of it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <optional>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "tests/support/QtPrinters.h"

using vorodudov::DefaultsStore;
using vorodudov::FocusRecord;
using vorodudov::FocusSession;

namespace {

// This build's tolvi, or another build's (one without sanitizers, say).
const QString kBinary = qEnvironmentVariable("TOLVI_BINARY_UNDER_TEST", QStringLiteral(TOLVI_BINARY));

// Xvfb on a display it picks, with openbox managing its windows.
class PrivateDesktop {
public:
    PrivateDesktop() {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-noreset")});
        if (!server_.waitForReadyRead(10000)) return;
        display_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
        windowManager_.setProcessEnvironment(environment());
        windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ok_ = QTest::qWaitFor(
            [this] {
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            10000);
    }
    ~PrivateDesktop() {
        windowManager_.kill();
        windowManager_.waitForFinished(5000);
        killServer();
    }
    bool ok() const { return ok_; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        return env;
    }
    // A program's output on this display.
    QString run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // The server dies, as one that crashed or was ended would.
    void killServer() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.kill();
        server_.waitForFinished(5000);
    }

private:
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    bool ok_ = false;
};

// A terminal in its default font showing `lines`.
class Terminal {
public:
    Terminal(const PrivateDesktop& desktop, const QString& title, const QStringList& lines)
        : title_(title) {
        file_.setFileTemplate(QDir::temp().filePath(QStringLiteral("tolvi-terminal-XXXXXX")));
        if (!file_.open()) return;
        file_.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        file_.flush();
        process_.setProcessEnvironment(desktop.environment());
        process_.start(QStringLiteral("xterm"),
                       {QStringLiteral("-T"), title, QStringLiteral("-geometry"),
                        QStringLiteral("80x24"), QStringLiteral("-e"), QStringLiteral("sh"),
                        QStringLiteral("-c"), QStringLiteral("cat \"$0\"; exec sleep 600"),
                        file_.fileName()});
    }
    ~Terminal() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Started, and put in front by the window manager.
    bool inFront(const PrivateDesktop& desktop) {
        if (!process_.waitForStarted(5000)) return false;
        const QString window =
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                    QStringLiteral("--name"), title_})
                .section(QLatin1Char('\n'), 0, 0)
                .trimmed();
        if (window.isEmpty()) return false;
        for (int attempt = 0; attempt < 20; ++attempt) {
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
            const QString active = desktop.run(
                QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
            if (active.trimmed().endsWith(QStringLiteral("0x") +
                                          QString::number(window.toULong(), 16))) {
                return true;
            }
            QTest::qWait(250);
        }
        return false;
    }

private:
    QString title_;
    QTemporaryFile file_;
    QProcess process_;
};

// The user's configuration folder of one run, with its store.
struct Home {
    QTemporaryDir dir;
    QString store() const { return dir.filePath(QStringLiteral("config/tolvi/defaults.sqlite3")); }

    // Screen details on, English, no sound.
    void prepare() const {
        DefaultsStore defaults(store());
        defaults.setText(QStringLiteral("native.language"), QStringLiteral("en"));
        defaults.setBoolean(QStringLiteral("native.details"), true);
        FocusSession session;
        session.loop = QStringLiteral("none");
        defaults.setData(QStringLiteral("native.session"), session.encode());
    }
    std::optional<FocusRecord> running() const {
        DefaultsStore defaults(store());
        const auto data = defaults.data(QStringLiteral("native.activeRecord"));
        return data ? FocusRecord::decode(*data) : std::nullopt;
    }
    // Tolvi has read a screen once: the recognizer is loaded and works. It
    // loads at a low priority, which on a busy machine takes a while, so the
    // readings a test is about are waited for after it.
    bool readOnce() const {
        return QTest::qWaitFor(
            [this] {
                const auto record = running();
                return record && !record->evidence.isEmpty();
            },
            120000);
    }
    // The running record as stored, for messages.
    std::string runningText() const {
        const auto record = running();
        return record ? record->encode().toStdString() : std::string("no running record");
    }
    // Every byte of every file of the store, and every value in it.
    QByteArray everything() const {
        QByteArray all;
        const QDir folder = QFileInfo(store()).dir();
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        DefaultsStore defaults(store());
        for (const char* key : {"native.records", "native.activeRecord", "native.session"}) {
            all += defaults.data(QString::fromLatin1(key)).value_or(QByteArray());
        }
        return all;
    }
};

// One tolvi on that desktop, with that home, started into a focus phase.
class Tolvi {
public:
    Tolvi(const PrivateDesktop& desktop, const Home& home) {
        QProcessEnvironment env = desktop.environment();
        // A display that goes ends the process through exit(), after the
        // libraries' own statics are gone: what lost its owner then is no
        // leak of a running Tolvi. Memory errors are still reported.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/tolvi-test-bus"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process_.setProcessEnvironment(env);
        process_.start(kBinary, {QStringLiteral("tolvi://start")});
        process_.waitForStarted(10000);
    }
    ~Tolvi() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }

    // Its studio window is shown, and Tolvi has seen it in front: what it
    // does to its own window on starting is over before another comes.
    bool shown(const PrivateDesktop& desktop, const Home& home) const {
        if (desktop
                .run(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--sync"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                      QStringLiteral("^tolvi$")})
                .trimmed()
                .isEmpty()) {
            return false;
        }
        return QTest::qWaitFor(
            [&] {
                const auto record = home.running();
                return record && record->apps.contains(QStringLiteral("tolvi.app"));
            },
            60000);
    }
    // The text recognition module is in its memory.
    bool recognizerLoaded() const {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
        return maps.open(QIODevice::ReadOnly) &&
               maps.readAll().contains(QByteArrayLiteral("/" TOLVI_OCR_MODULE));
    }
    bool waitForEnd(int milliseconds) {
        return process_.waitForFinished(milliseconds) ||
               process_.state() == QProcess::NotRunning;
    }
    // Quits as "Quit Tolvi" does.
    void quit() { ::kill(pid_t(process_.processId()), SIGTERM); }
    bool endedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
    int exitCode() const { return process_.exitCode(); }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
};

// What a sanitizer, the C library or the kernel's messages say of a crash.
const QRegularExpression kCrash(QStringLiteral(
    "Sanitizer|runtime error|double free|corrupted|Segmentation|Aborted|terminate called"));

// The pieces of a secret that must never be stored: six letters or digits in
// a row of it.
QStringList piecesOf(const QStringList& secrets) {
    QStringList pieces;
    for (QString secret : secrets) {
        secret.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        for (qsizetype i = 0; i + 6 <= secret.size(); ++i) pieces << secret.mid(i, 6);
    }
    return pieces;
}

}  // namespace

// A terminal shows a private key and a card with its expiry while Tolvi reads
// the screen: the recognizer loses the key's header and puts spaces into its
// body, yet nothing of either reaches the store. A harmless terminal read
// after it shows that readings are kept.
TEST(ScreenDetailsApp, NoKeyOrCardShownInATerminalReachesTheStore) {
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.ok()) << "no Xvfb or openbox";
    Home home;
    home.prepare();
    const QStringList body = {
        QStringLiteral("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW"),
        QStringLiteral("QyNTUxOQAAACB3vJm8K2kq5pQe7T9wYl4Hc1Vn0sR6uFz2aXbDdEeFgAAAJhU7Vd9VO1X"),
        QStringLiteral("fQAAAAtzc2gtZWQyNTUxOQAAACB3vJm8K2kq5pQe7T9wYl4Hc1Vn0sR6uFz2aXbDdEeF"),
    };
    const QString card = QStringLiteral("Card 4111 1111 1111 1111 12/27 123");

    Tolvi tolvi(desktop, home);
    ASSERT_TRUE(tolvi.shown(desktop, home));
    ASSERT_TRUE(home.readOnce()) << home.runningText();
    const auto titleCounted = [&](const QString& title) {
        const auto record = home.running();
        if (!record || !record->titles) return false;
        for (const auto& sighting : *record->titles) {
            if (sighting.title == title) return true;
        }
        return false;
    };
    {
        Terminal secrets(desktop, QStringLiteral("Deploy notes"),
                         QStringList{QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----")} + body +
                             QStringList{QStringLiteral("-----END OPENSSH PRIVATE KEY-----"), card});
        ASSERT_TRUE(secrets.inFront(desktop)) << "xterm is missing";
        // Its title is counted, so the terminal was read (its text was not kept).
        ASSERT_TRUE(QTest::qWaitFor([&] { return titleCounted(QStringLiteral("Deploy notes")); },
                                    90000))
            << home.runningText();
    }
    Terminal harmless(desktop, QStringLiteral("Budget notes"),
                      {QStringLiteral("Quarterly budget review"),
                       QStringLiteral("Send the draft to Mina")});
    ASSERT_TRUE(harmless.inFront(desktop));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto record = home.running();
            return record && record->evidence.join(QLatin1Char('\n'))
                                 .contains(QStringLiteral("Budget notes \u00b7 Quarterly budget"));
        },
        90000))
        << home.runningText();
    tolvi.quit();
    ASSERT_TRUE(tolvi.waitForEnd(20000));
    EXPECT_EQ(tolvi.exitCode(), 0);

    const QByteArray stored = home.everything();
    ASSERT_FALSE(stored.isEmpty());
    for (const QString& piece : piecesOf(body + QStringList{card.mid(5, 19)})) {
        EXPECT_FALSE(stored.contains(piece.toLatin1())) << piece.toStdString();
    }
    for (const char* words : {"PRIVATE", "OPENSSH", "4111 1111", "12/27"}) {
        EXPECT_FALSE(stored.contains(words)) << words;
    }
}

// The X server goes away while Tolvi reads the screen, during a reading and
// between two: the X11 platform ends the process with `exit(1)`, which must
// find nothing of the recognizer to free twice, and leave the store whole.
TEST(ScreenDetailsApp, TheDisplayGoingAwayEndsTolviWithoutACrash) {
    for (int run = 0; run < 5; ++run) {
        const bool duringReading = run % 2 == 0;
        SCOPED_TRACE(QStringLiteral("run %1, %2")
                         .arg(run)
                         .arg(duringReading ? "during a reading" : "between readings")
                         .toStdString());
        PrivateDesktop desktop;
        ASSERT_TRUE(desktop.ok()) << "no Xvfb or openbox";
        Home home;
        home.prepare();
        Tolvi tolvi(desktop, home);
        ASSERT_TRUE(tolvi.shown(desktop, home));
        Terminal terminal(desktop, QStringLiteral("Budget notes"),
                          {QStringLiteral("Quarterly budget review"),
                           QStringLiteral("Send the draft to Mina")});
        ASSERT_TRUE(terminal.inFront(desktop)) << "xterm is missing";
        ASSERT_TRUE(QTest::qWaitFor([&] { return tolvi.recognizerLoaded(); }, 60000));
        if (!duringReading) ASSERT_TRUE(home.readOnce()) << home.runningText();
        desktop.killServer();

        ASSERT_TRUE(tolvi.waitForEnd(30000)) << "Tolvi did not end";
        const QString errors = tolvi.errors();
        EXPECT_TRUE(tolvi.endedNormally()) << errors.toStdString();
        EXPECT_EQ(tolvi.exitCode(), 1) << errors.toStdString();
        EXPECT_FALSE(errors.contains(kCrash)) << errors.toStdString();

        // The store opens as it was left: nothing set aside, the session and
        // the running record readable.
        DefaultsStore store(home.store());
        EXPECT_TRUE(store.movedAsidePath().isEmpty());
        const auto session = store.data(QStringLiteral("native.session"));
        ASSERT_TRUE(session);
        const auto decoded = FocusSession::decode(*session);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->running());
        const auto record = store.data(QStringLiteral("native.activeRecord"));
        ASSERT_TRUE(record);
        const auto running = FocusRecord::decode(*record);
        ASSERT_TRUE(running);
        EXPECT_GT(running->total(), 0.0);
    }
}
