#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
#include "tests/Linux/X11/BareWorkspace.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "tests/Linux/X11/TestWindowProcess.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;
using tolvi::test::TestWindowProcess;
using vorodudov::FocusRecord;
using vorodudov::TitleSighting;

// A real window in front, read by the recorder with the real capture and
// recognizer; what counts is what ends up in the store.
TEST(ScreenReading, ReadsTheFrontWindowAndKeepsNothingPrivate) {
    struct Case {
        const char* what;
        QString title;
        QStringList lines;
        std::optional<QList<TitleSighting>> titles;
        QStringList evidence;
    };
    const QStringList lines = {"Quarterly budget review", QStringLiteral("회의 일정 정리"),
                               "Send the draft to Mina"};
    const QList<Case> cases = {
        {"English and Korean lines",
         "Budget notes",
         lines,
         QList<TitleSighting>{{"Budget notes", 1}},
         {QStringLiteral("Budget notes · Quarterly budget review · 회의 일정 정리 · Send the "
                         "draft to Mina")}},
        {"a private title", "Password vault", lines, std::nullopt, {}},
        {"a private line",
         "Sign in",
         {"Sign in to continue", QStringLiteral("인증번호 482913")},
         QList<TitleSighting>{{"Sign in", 1}},
         {}},
    };

    X11Workspace workspace(test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    TextRecognizerModule recognizer;
    ASSERT_TRUE(capture.allowed()) << "no X server";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList arguments = {"--class", "notes,Notes", "--size", "800x600", "--title", c.title};
        for (const QString& line : c.lines) arguments << "--line" << line;
        TestWindowProcess window(arguments);
        ASSERT_TRUE(window.ok());
        ASSERT_TRUE(window.activate([&] {
            const auto owner = workspace.activeOwner();
            return owner && owner->pid == window.pid();
        }));

        QTemporaryDir dir;
        vorodudov::DefaultsStore store(dir.filePath("defaults"));
        tolvi::test::FakeClock clock;
        ActivityRecorder recorder(clock, store, workspace, &capture, &recognizer);
        vorodudov::FocusSession session;
        session.start(clock.now());
        recorder.sync(session, true, true);

        clock.advance(1);
        recorder.sample(session, true);
        ASSERT_TRUE(recorder.readingInProgress());
        // The recognizer runs at a low priority: on a busy machine it waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.readingInProgress(); }, 120000));
        clock.advance(1);
        recorder.sample(session, true);

        const auto data = store.data(QStringLiteral("native.activeRecord"));
        ASSERT_TRUE(data);
        const auto stored = FocusRecord::decode(*data);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->apps.keys(), QStringList{"Notes"});
        EXPECT_EQ(stored->titles, c.titles);
        EXPECT_EQ(stored->evidence, c.evidence);
        for (const char* word : {"Password", "인증번호"}) {
            EXPECT_FALSE(QString::fromUtf8(*data).contains(QString::fromUtf8(word))) << word;
        }
    }
}

// Xt programs such as xmessage write a title outside Latin-1 as COMPOUND_TEXT;
// the privacy pattern must see its real text, and a harmless one is kept as
// that text, never as escape sequences.
TEST(ScreenReading, ReadsTheTitlesOfOlderToolkitsAsTheirText) {
    struct Case {
        QString title;
        bool kept;
    };
    const QList<Case> cases = {
        {QStringLiteral("비밀번호 변경"), false},
        {QStringLiteral("회의록 정리"), true},
    };
    X11Workspace workspace(test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    TextRecognizerModule recognizer;
    const std::unique_ptr<X11Display> display = X11Display::open();
    ASSERT_TRUE(display) << "no X server";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QProcess xmessage;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LC_ALL", "C.UTF-8");
        xmessage.setProcessEnvironment(environment);
        xmessage.start("xmessage", {"-title", c.title, "Quarterly budget review for the team"});
        ASSERT_TRUE(xmessage.waitForStarted(5000)) << "xmessage is missing";
        const auto inFront = [&] {
            const auto owner = workspace.activeOwner();
            return owner && owner->pid == quint32(xmessage.processId());
        };
        if (!QTest::qWaitFor(inFront, 3000)) {
            QProcess search;
            search.start("xdotool", {"search", "--sync", "--class", "xmessage"});
            search.waitForFinished(5000);
            const quint32 window = search.readAllStandardOutput().split('\n').value(0).toUInt();
            ASSERT_TRUE(TestWindowProcess::activate(window, inFront));
        }
        // The title really is compound text.
        const auto property = display->takeProperty(
            display->requestProperty(*workspace.activeWindow(), XCB_ATOM_WM_NAME));
        ASSERT_TRUE(property);
        ASSERT_EQ(property->type, display->atom(X11Display::COMPOUND_TEXT));

        QTemporaryDir dir;
        vorodudov::DefaultsStore store(dir.filePath("defaults"));
        tolvi::test::FakeClock clock;
        ActivityRecorder recorder(clock, store, workspace, &capture, &recognizer);
        vorodudov::FocusSession session;
        session.start(clock.now());
        recorder.sync(session, true, true);
        clock.advance(1);
        recorder.sample(session, true);
        ASSERT_TRUE(recorder.readingInProgress());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.readingInProgress(); }, 120000));
        clock.advance(1);
        recorder.sample(session, true);

        const auto data = store.data(QStringLiteral("native.activeRecord"));
        ASSERT_TRUE(data);
        const auto stored = FocusRecord::decode(*data);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->apps.keys(), QStringList{"Xmessage"});
        if (c.kept) {
            EXPECT_EQ(stored->titles, (QList<TitleSighting>{{c.title, 1}}));
            ASSERT_EQ(stored->evidence.size(), 1);
            EXPECT_TRUE(stored->evidence.first().startsWith(c.title));
        } else {
            EXPECT_FALSE(stored->titles);
            EXPECT_TRUE(stored->evidence.isEmpty());
            EXPECT_FALSE(QString::fromUtf8(*data).contains(QStringLiteral("비밀번호")));
        }
        EXPECT_FALSE(data->contains('\x1b'));
        xmessage.kill();
        xmessage.waitForFinished(5000);
    }
}

namespace {

// A terminal of the desktop (xterm, its default bitmap font) showing `lines`,
// in front; `options` are xterm's own. With `gtk`, a GTK window of the
// desktop's Python showing them as labels at `points` instead.
class Terminal {
public:
    Terminal(const QString& title, const QStringList& lines, X11Workspace& workspace,
             const QStringList& options = {}, bool gtk = false, int points = 12) {
        file_.setFileTemplate(QDir::temp().filePath(QStringLiteral("tolvi-terminal-XXXXXX")));
        if (!file_.open()) return;
        file_.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        file_.flush();
        if (gtk) {
            process_.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-c"), QStringLiteral(R"(
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Pango
window = Gtk.Window(title=sys.argv[1])
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
for line in open(sys.argv[2], encoding="utf-8").read().splitlines():
    label = Gtk.Label(label=line, xalign=0)
    label.modify_font(Pango.FontDescription("Sans %s" % sys.argv[3]))
    box.pack_start(label, False, False, 0)
window.add(box)
window.set_default_size(900, 400)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)"),
                            title, file_.fileName(), QString::number(points)});
        } else {
            process_.start(QStringLiteral("xterm"),
                           options + QStringList{QStringLiteral("-T"), title,
                                                 QStringLiteral("-geometry"),
                                                 QStringLiteral("80x24"), QStringLiteral("-e"),
                                                 QStringLiteral("sh"), QStringLiteral("-c"),
                                                 QStringLiteral("cat \"$0\"; exec sleep 600"),
                                                 file_.fileName()});
        }
        if (!process_.waitForStarted(5000)) return;
        const auto inFront = [&] {
            const auto owner = workspace.activeOwner();
            return owner && owner->pid == quint32(process_.processId());
        };
        if (!QTest::qWaitFor(inFront, 3000)) {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--sync"),
                          QStringLiteral("--pid"), QString::number(process_.processId())});
            search.waitForFinished(15000);
            const quint32 window =
                search.readAllStandardOutput().split('\n').value(0).trimmed().toUInt();
            if (!TestWindowProcess::activate(window, inFront)) return;
        }
        // The text drawn.
        QTest::qWait(gtk ? 800 : 300);
        ok_ = true;
    }
    ~Terminal() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool ok() const { return ok_; }

private:
    QTemporaryFile file_;
    QProcess process_;
    bool ok_ = false;
};

// The first `maxLines` lines the recognizer reads from the front terminal's
// picture; none when there is no picture or no answer.
std::optional<QStringList> readFrontTerminal(TextRecognizerModule& recognizer,
                                             const X11Display& display,
                                             const X11Workspace& workspace, int maxLines) {
    const auto picture = X11ScreenCapture::capture(display, *workspace.activeOwner(), "XTerm");
    if (!picture) return std::nullopt;
    std::optional<QStringList> lines;
    QObject context;
    recognizer.recognize(picture->picture, maxLines, &context,
                         [&](const QStringList& got) { lines = got; });
    (void)QTest::qWaitFor([&] { return lines.has_value(); }, 120000);
    return lines;
}

}  // namespace

// What the recognizer really reads from a terminal that shows a private key
// and card numbers (it loses the key's header and puts spaces into its body):
// every line it returns that still holds a piece of a secret looks private on
// its own, wherever the line would fall among the five a reading keeps.
TEST(ScreenReading, EveryLineReadFromATerminalOfSecretsLooksPrivate) {
    X11Workspace workspace(test::bareWorkspace());
    TextRecognizerModule recognizer;
    const std::unique_ptr<X11Display> display = X11Display::open();
    ASSERT_TRUE(display) << "no X server";

    const QStringList secrets = {
        QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----"),
        QStringLiteral("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW"),
        QStringLiteral("QyNTUxOQAAACB3vJm8K2kq5pQe7T9wYl4Hc1Vn0sR6uFz2aXbDdEeFgAAAJhU7Vd9VO1X"),
        QStringLiteral("fQAAAAtzc2gtZWQyNTUxOQAAACB3vJm8K2kq5pQe7T9wYl4Hc1Vn0sR6uFz2aXbDdEeF"),
        QStringLiteral("-----END OPENSSH PRIVATE KEY-----"),
        QStringLiteral("Card 4111 1111 1111 1111 12/27 123"),
        QStringLiteral("Qty 2 4242 4242 4242 4242"),
    };
    Terminal terminal(QStringLiteral("Deploy notes"), secrets, workspace);
    ASSERT_TRUE(terminal.ok()) << "xterm is missing or did not come to the front";
    const auto lines = readFrontTerminal(recognizer, *display, workspace, 20);
    ASSERT_TRUE(lines);
    EXPECT_GE(lines->size(), 4) << lines->join(" / ").toStdString();
    // Six letters or digits in a row of a secret are a piece of it.
    const auto bare = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    };
    QStringList pieces;
    for (const QString& secret : secrets.mid(1, 3) + QStringList{"4111 1111 1111 1111",
                                                                   "4242 4242 4242 4242"}) {
        const QString letters = bare(secret);
        for (qsizetype i = 0; i + 6 <= letters.size(); ++i) pieces << letters.mid(i, 6);
    }
    for (const QString& line : *lines) {
        if (ActivityRecorder::looksPrivate(line)) continue;
        const QString kept = bare(line);
        for (const QString& piece : pieces) {
            EXPECT_FALSE(kept.contains(piece))
                << "kept: " << line.toStdString() << " holds " << piece.toStdString();
        }
    }
}

// A terminal in light text on black reads as the same terminal in black on
// white: the recognizer does not lose a dark theme's text.
TEST(ScreenReading, ReadsALightOnDarkTerminalAsALightOne) {
    X11Workspace workspace(test::bareWorkspace());
    TextRecognizerModule recognizer;
    const std::unique_ptr<X11Display> display = X11Display::open();
    ASSERT_TRUE(display) << "no X server";

    const QStringList shown = {QStringLiteral("Quarterly budget review for the team"),
                               QStringLiteral("Send the draft to Mina by Friday"),
                               QStringLiteral("Hiring plan for spring")};
    QList<QStringList> read;
    for (const QStringList& colours : {QStringList{}, QStringList{QStringLiteral("-rv")}}) {
        SCOPED_TRACE(colours.join(' ').toStdString());
        Terminal terminal(QStringLiteral("Notes"), shown, workspace, colours);
        ASSERT_TRUE(terminal.ok()) << "xterm is missing or did not come to the front";
        const auto lines = readFrontTerminal(recognizer, *display, workspace, 5);
        ASSERT_TRUE(lines);
        read << *lines;
    }
    EXPECT_EQ(read.value(1), read.value(0));
    ASSERT_EQ(read.value(0).size(), shown.size()) << read.value(0).join(" / ").toStdString();
    EXPECT_TRUE(read.value(0).first().startsWith(QStringLiteral("Quarterly budget review")))
        << read.value(0).join(" / ").toStdString();
}

// Credentials as a terminal and a GTK window really show them, read by the
// recorder with the real capture and recognizer: none of them reaches the
// store, whatever the recognizer made of the lines around them.
TEST(ScreenReading, KeepsNoCredentialShownInATerminalOrAGtkWindow) {
    X11Workspace workspace(test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    TextRecognizerModule recognizer;
    ASSERT_TRUE(capture.allowed()) << "no X server";

    const QStringList shown = {
        QStringLiteral("postgres://admin:") + QStringLiteral("Hunter2Blue@db.internal/app"),
        QStringLiteral("Neues Passwort: ") + QStringLiteral("Sommer2024"),
        QStringLiteral("Authorization: Bearer ") + QStringLiteral("mF9xB5fQ41JqMz7KpW3v"),
    };
    // What must not be stored: each secret value, and the label words.
    const QStringList secrets = {"Hunter2Blue", "Sommer2024", "mF9xB5fQ41JqMz7KpW3v", "Passwort",
                                 "Authorization"};
    struct Case {
        const char* what;
        bool gtk;
        int points;
    };
    for (const Case& c : {Case{"xterm", false, 0}, Case{"GTK at 12 pt", true, 12},
                          Case{"GTK at 20 pt", true, 20}}) {
        SCOPED_TRACE(c.what);
        Terminal window(QStringLiteral("Deploy notes"), shown, workspace, {}, c.gtk, c.points);
        ASSERT_TRUE(window.ok()) << "the window did not come to the front";

        QTemporaryDir dir;
        vorodudov::DefaultsStore store(dir.filePath("defaults"));
        tolvi::test::FakeClock clock;
        ActivityRecorder recorder(clock, store, workspace, &capture, &recognizer);
        vorodudov::FocusSession session;
        session.start(clock.now());
        recorder.sync(session, true, true);
        clock.advance(1);
        recorder.sample(session, true);
        ASSERT_TRUE(recorder.readingInProgress());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.readingInProgress(); }, 120000));
        clock.advance(1);
        recorder.sample(session, true);
        ASSERT_TRUE(store.waitForWrites());

        const auto data = store.data(QStringLiteral("native.activeRecord"));
        ASSERT_TRUE(data);
        const auto stored = FocusRecord::decode(*data);
        ASSERT_TRUE(stored);
        // The harmless title is kept: the reading did happen.
        EXPECT_EQ(stored->titles, (QList<TitleSighting>{{"Deploy notes", 1}}));
        const QString text = QString::fromUtf8(*data);
        for (const QString& secret : secrets) {
            EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive))
                << secret.toStdString() << " in " << text.toStdString();
        }
        // And what the files on disk hold, journal included.
        for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QString& secret : secrets.mid(0, 3)) {
                EXPECT_FALSE(bytes.contains(secret.toUtf8()))
                    << secret.toStdString() << " in " << info.fileName().toStdString();
            }
        }
    }
}
