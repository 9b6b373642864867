#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "tests/Linux/X11/TestWindowProcess.h"

using namespace tolvi;
using tolvi::test::TestWindowProcess;

namespace {

// A workspace that finds its desktop entries where the desktop says: in
// XDG_DATA_DIRS, here a temporary folder.
struct Desktop {
    explicit Desktop(const QMap<QString, QString>& entries, const QString& locale = "C") {
        QDir().mkpath(dir.filePath("applications"));
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QFile f(dir.filePath("applications/" + it.key()));
            f.open(QIODevice::WriteOnly);
            f.write(it.value().toUtf8());
        }
        const QByteArray saved = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", dir.path().toLocal8Bit());
        X11Workspace::Options options;
        options.messagesLocale = locale;
        options.ownDesktopId = QString();
        workspace = std::make_unique<X11Workspace>(options);
        // The folders are read when the workspace is made.
        qputenv("XDG_DATA_DIRS", saved);
    }
    QString frontName() const {
        const auto front = workspace->frontApplication();
        return front ? front->name : QStringLiteral("<none>");
    }
    QTemporaryDir dir;
    std::unique_ptr<X11Workspace> workspace;
};

}  // namespace

TEST(X11Workspace, NamesTheActiveWindowsApplication) {
    const QString writer = QStringLiteral(
        "[Desktop Entry]\nType=Application\nName=Writer\nName[ko]=라이터\nExec=writer\n");
    struct Case {
        const char* what;
        QStringList window;
        QMap<QString, QString> entries;
        QString locale;
        QString expected;
    };
    const QList<Case> cases = {
        {"desktop entry by GTK id",
         {"--gtk-id", "org.example.Writer", "--class", "w,W"},
         {{"org.example.Writer.desktop", writer}},
         "C",
         "Writer"},
        {"localized name",
         {"--gtk-id", "org.example.Writer", "--class", "w,W"},
         {{"org.example.Writer.desktop", writer}},
         "ko_KR.UTF-8",
         QStringLiteral("라이터")},
        {"desktop entry by WM_CLASS",
         {"--class", "writer,Writer", "--title", "Draft"},
         {{"writer.desktop", writer}},
         "C",
         "Writer"},
        {"only WM_CLASS and WM_NAME",
         {"--class", "plainapp,PlainApp", "--title", "Plain", "--wm-name-only"},
         {},
         "C",
         "PlainApp"},
        // No WM_CLASS at all: the process's name (as /proc cuts it).
        {"nothing but a process", {}, {}, "C", "tolvi_x11_test_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desktop desktop(c.entries, c.locale);
        ASSERT_NE(desktop.workspace->display(), nullptr) << "no X server";
        TestWindowProcess window(c.window);
        ASSERT_TRUE(window.ok());
        QSignalSpy spy(desktop.workspace.get(), &Workspace::notified);
        EXPECT_TRUE(window.activate([&] { return desktop.frontName() == c.expected; }))
            << "front: " << desktop.frontName().toStdString();
        EXPECT_FALSE(desktop.workspace->frontApplication()->isSelf);
        EXPECT_TRUE(spy.contains({QVariant::fromValue(Workspace::Event::didActivateApplication)}));
    }
}

TEST(X11Workspace, TellsEachSwitchOnceAndItsOwnWindowsApart) {
    Desktop desktop({});
    TestWindowProcess a({"--class", "a,AppA"});
    TestWindowProcess b({"--class", "b,AppB"});
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(a.activate([&] { return desktop.frontName() == "AppA"; }));

    QSignalSpy spy(desktop.workspace.get(), &Workspace::notified);
    ASSERT_TRUE(b.activate([&] { return desktop.frontName() == "AppB"; }));
    EXPECT_EQ(spy.count(), 1);

    // This process's own window.
    QWidget own;
    own.setWindowTitle("Tolvi");
    own.resize(300, 200);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    EXPECT_TRUE(TestWindowProcess::activate(quint32(own.winId()), [&] {
        const auto front = desktop.workspace->frontApplication();
        return front && front->isSelf;
    }));
}

TEST(X11Workspace, AWindowClosedInFrontLeavesIt) {
    Desktop desktop({});
    TestWindowProcess stays({"--class", "stays,Stays"});
    ASSERT_TRUE(stays.ok());
    ASSERT_TRUE(stays.activate([&] { return desktop.frontName() == "Stays"; }));
    auto closing = std::make_unique<TestWindowProcess>(QStringList{"--class", "gone,Gone"});
    ASSERT_TRUE(closing->ok());
    ASSERT_TRUE(closing->activate([&] { return desktop.frontName() == "Gone"; }));

    QSignalSpy spy(desktop.workspace.get(), &Workspace::notified);
    closing.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.frontName() != "Gone"; }, 5000));
    EXPECT_GE(spy.count(), 1);
}

TEST(X11Workspace, AWaylandSessionHasNoFrontApplication) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11Workspace workspace;
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(workspace.display(), nullptr);
    EXPECT_FALSE(workspace.frontApplication());
}
