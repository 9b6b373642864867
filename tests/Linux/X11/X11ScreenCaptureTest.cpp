#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11ScreenCapture.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "tests/Linux/X11/BareWorkspace.h"
#include "tests/Linux/X11/TestWindowProcess.h"

using namespace tolvi;
using tolvi::test::TestWindowProcess;

namespace {

// The window is in front and the workspace knows it. (The server hands the
// ids of closed windows out again, so the process tells windows apart.)
bool inFront(const X11Workspace& workspace, const TestWindowProcess& window) {
    const auto owner = workspace.activeOwner();
    return workspace.activeWindow() == window.id() && owner && owner->pid == window.pid();
}

// One picture, taken in the background.
std::optional<WindowPicture> take(ScreenCapture& capture) {
    std::optional<std::optional<WindowPicture>> result;
    QObject context;
    capture.captureFrontWindow(&context,
                               [&](std::optional<WindowPicture> picture) { result = picture; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    return result ? *result : std::nullopt;
}

// The window a capture would read now, found on a connection of the test's.
std::optional<xcb_window_t> frontWindow(const X11Workspace& workspace) {
    static const std::unique_ptr<X11Display> display = X11Display::open();
    const auto owner = workspace.activeOwner();
    if (!display || !owner) return std::nullopt;
    return X11ScreenCapture::frontWindow(*display, *owner);
}

}  // namespace

TEST(X11ScreenCapture, ReadsTheFrontWindowAtTheReadingSize) {
    X11Workspace workspace(tolvi::test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    ASSERT_TRUE(capture.allowed());
    struct Case {
        const char* what;
        QStringList window;
        QString title;
        QSize picture;
    };
    const QList<Case> cases = {
        {"small window at twice its size",
         {"--size", "400x300", "--title", QStringLiteral("Plan · 계획")},
         QStringLiteral("Plan · 계획"),
         {800, 600}},
        {"large window at 1200 on the long side",
         {"--size", "1000x900", "--title", "Large"},
         "Large",
         {1200, 1080}},
        {"title from WM_NAME alone",
         {"--size", "600x300", "--title", "Caf\u00e9", "--wm-name-only"},
         QStringLiteral("Caf\u00e9"),
         {1200, 600}},
        {"no title", {"--size", "200x100"}, "", {400, 200}},
        {"lines of text",
         {"--size", "800x600", "--title", "Text", "--line", "Quarterly budget review", "--line",
          QStringLiteral("회의 일정 정리")},
         "Text",
         {1200, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWindowProcess window(QStringList{"--class", "cap,Capture"} + c.window);
        ASSERT_TRUE(window.ok());
        ASSERT_TRUE(window.activate([&] { return inFront(workspace, window); }));
        const auto result = take(capture);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->app, "Capture");
        EXPECT_EQ(result->title, c.title);
        EXPECT_EQ(result->picture.size(), c.picture);
        // The window's white background, not garbage.
        EXPECT_EQ(result->picture.pixel(result->picture.width() / 2, result->picture.height() / 2),
                  qRgb(255, 255, 255));
        // Its text, dark on white where the first line is drawn.
        const QImage top =
            result->picture.copy(0, 0, result->picture.width(), result->picture.height() / 6);
        int dark = 0;
        for (int y = 0; y < top.height(); ++y) {
            for (int x = 0; x < top.width(); ++x) dark += qGray(top.pixel(x, y)) < 128;
        }
        EXPECT_EQ(dark > 0, c.window.contains("--line"));
        QDir().mkpath(TOLVI_BINARY_DIR "/shots");
        result->picture.save(QStringLiteral(TOLVI_BINARY_DIR "/shots/capture-%1.png")
                                 .arg(QString::fromLatin1(c.what).replace(' ', '-')));
    }
}

TEST(X11ScreenCapture, ChoosesTheFrontMostNormalWindowOfTheFrontApplication) {
    X11Workspace workspace(tolvi::test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    TestWindowProcess two({"--class", "two,Two", "--title", "First", "--also", "Second"});
    ASSERT_TRUE(two.ok());
    for (int i : {1, 0}) {
        const quint32 window = two.ids()[i];
        ASSERT_TRUE(TestWindowProcess::activate(
            window, [&] { return workspace.activeWindow() == window; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return frontWindow(workspace) == window; }, 2000));
        const auto result = take(capture);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->title, i == 0 ? "First" : "Second");
    }
}

TEST(X11ScreenCapture, LeavesOutWindowsThatAreNotNormalOrTooNarrow) {
    X11Workspace workspace(tolvi::test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    for (const QStringList& args :
         {QStringList{"--size", "80x400"}, QStringList{"--type", "utility", "--size", "300x300"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TestWindowProcess window(QStringList{"--class", "odd,Odd"} + args);
        ASSERT_TRUE(window.ok());
        ASSERT_TRUE(window.activate([&] { return inFront(workspace, window); }));
        EXPECT_FALSE(take(capture));
    }
    // A dialog is a normal window.
    TestWindowProcess dialog({"--class", "dlg,Dialog", "--type", "dialog", "--size", "300x200"});
    ASSERT_TRUE(dialog.activate([&] { return inFront(workspace, dialog); }));
    EXPECT_TRUE(take(capture));
}

TEST(X11ScreenCapture, ReadsOnlyThePartOfAWindowThatIsOnTheScreen) {
    X11Workspace workspace(tolvi::test::bareWorkspace());
    X11ScreenCapture capture(workspace);
    TestWindowProcess window({"--class", "edge,Edge", "--size", "600x400"});
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.activate([&] { return inFront(workspace, window); }));
    // The screen is 1280 wide: about 300 pixels of the window (less its
    // frame's border) stay on it.
    QProcess::execute("xdotool",
                      {"windowmove", "--sync", QString::number(window.id()), "980", "100"});
    QTest::qWait(100);
    const auto result = take(capture);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->picture.height(), 800);
    EXPECT_NEAR(result->picture.width(), 600, 8);
}

TEST(X11Display, DecodesTextPropertiesAsTheirTypeSays) {
    const std::unique_ptr<X11Display> display = X11Display::open();
    ASSERT_TRUE(display) << "no X server";
    const xcb_atom_t utf8 = display->atom(X11Display::UTF8_STRING);
    const xcb_atom_t compound = display->atom(X11Display::COMPOUND_TEXT);
    struct Case {
        const char* what;
        X11Display::Property property;
        QString text;
    };
    const QList<Case> cases = {
        {"STRING is Latin-1", {XCB_ATOM_STRING, 8, "Caf\xe9\0"}, QStringLiteral("Café")},
        {"UTF8_STRING",
         {utf8, 8, "Plan \xc2\xb7 \xea\xb3\x84\xed\x9a\x8d"},
         QStringLiteral("Plan · 계획")},
        {"UTF8_STRING that is not UTF-8", {utf8, 8, "Plan \xff"}, QString()},
        {"UTF8_STRING cut inside a character",
         {utf8, 8, "Plan \xea\xb3", true},
         QStringLiteral("Plan ")},
        {"UTF8_STRING cut after a character",
         {utf8, 8, "Plan \xea\xb3\x84", true},
         QStringLiteral("Plan 계")},
        {"COMPOUND_TEXT", {compound, 8, "\x1b$)C\xba\xf1\xb9\xd0"}, QStringLiteral("비밀")},
        {"COMPOUND_TEXT that cannot be read", {compound, 8, "\x1b$(Z!!"}, QString()},
        {"another type", {XCB_ATOM_INTEGER, 8, "Plan"}, QString()},
        {"not 8-bit", {XCB_ATOM_STRING, 16, "Plan"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(display->text(c.property), c.text);
    }
}
