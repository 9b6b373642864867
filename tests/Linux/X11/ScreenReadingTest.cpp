#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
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

    X11Workspace::Options options;
    options.applicationDirs = QStringList();
    options.messagesLocale = QStringLiteral("C");
    options.ownDesktopId = QString();
    X11Workspace workspace(options);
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
    X11Workspace::Options options;
    options.applicationDirs = QStringList();
    options.messagesLocale = QStringLiteral("C");
    options.ownDesktopId = QString();
    X11Workspace workspace(options);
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
