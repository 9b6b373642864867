#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QTest>
#include <QWidget>

#include "Core/FocusRecord.h"
#include "Linux/Platform/X11/X11AppIconSource.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Shared/History/AppIcons.h"
#include "tests/Linux/X11/IconDesktop.h"
#include "tests/Linux/X11/TestWindowProcess.h"

using namespace tolvi;
using tolvi::test::IconDesktop;
using tolvi::test::TestWindowProcess;
using vorodudov::ActivityName;

namespace {

const QColor red(Qt::red), blue(Qt::blue), cyan(Qt::cyan), yellow(Qt::yellow);

// Waits until the window manager lists every window of `window`.
bool listed(const TestWindowProcess& window) {
    if (!window.ok()) return false;
    const auto display = X11Display::open();
    if (!display) return false;
    return QTest::qWaitFor(
        [&] {
            const QList<xcb_window_t> clients = display->clientList();
            for (const quint32 id : window.ids()) {
                if (!clients.contains(id)) return false;
            }
            return true;
        },
        5000);
}

class RunningIcons : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside test-desktop.sh";
        desktop.themePng(desktop.first, "alpha-icon", red);
        desktop.entry(desktop.first, "org.example.Painter", "Painter", "alpha-icon");
        desktop.entry(desktop.first, "org.example.Hostile", "Hostile", "../secret");
        IconDesktop::png(desktop.first + "/icons/hicolor/48x48/secret.png", red);
        options.messagesLocale = QStringLiteral("C");
        options.ownDesktopId = QString();
    }
    IconDesktop desktop;
    X11AppIconSource::Options options;
};

}  // namespace

TEST_F(RunningIcons, AWindowsEntryIconElseItsOwnPicture) {
    TestWindowProcess painter(
        {"--gtk-id", "org.example.Painter", "--icon", "48:0000ff", "--size", "200x100"});
    TestWindowProcess fresh({"--class", "fresh,Fresh", "--icon", "16:ffff00,48:00ffff,300:ff00ff",
                             "--size", "200x100"});
    TestWindowProcess hostile(
        {"--gtk-id", "org.example.Hostile", "--icon", "32:ffff00", "--size", "200x100"});
    for (const auto* w : {&painter, &fresh, &hostile}) ASSERT_TRUE(listed(*w));

    X11AppIconSource source(options);
    // The entry's icon wins over the window's own picture.
    EXPECT_EQ(IconDesktop::colourOf(source.runningApplicationIcon("Painter")), red);
    // No entry: the largest picture of at most 256 px the window carries.
    const QIcon own = source.runningApplicationIcon("Fresh");
    EXPECT_EQ(IconDesktop::colourOf(own), cyan);
    EXPECT_EQ(own.availableSizes(), QList<QSize>{QSize(48, 48)});
    // An entry whose icon value is refused: the window's own picture.
    EXPECT_EQ(IconDesktop::colourOf(source.runningApplicationIcon("Hostile")), yellow);
    EXPECT_TRUE(source.runningApplicationIcon("Nobody").isNull());

    // Through the cache, and an application that does not run: the installed one.
    AppIcons icons(&source);
    EXPECT_EQ(IconDesktop::colourOf(icons.icon("Fresh")), cyan);
    fresh.close();
    painter.close();
    EXPECT_EQ(IconDesktop::colourOf(icons.icon("Fresh")), cyan);
    EXPECT_EQ(IconDesktop::colourOf(icons.icon("Painter")), red);
}

TEST_F(RunningIcons, OnlyTheFirstApplicationOfThatNameIsAsked) {
    TestWindowProcess first({"--class", "twin,Twin", "--icon", "48:ff0000", "--size", "200x100"});
    ASSERT_TRUE(listed(first));
    TestWindowProcess second({"--class", "twin,Twin", "--icon", "48:0000ff", "--size", "200x100"});
    ASSERT_TRUE(listed(second));
    X11AppIconSource source(options);
    EXPECT_EQ(IconDesktop::colourOf(source.runningApplicationIcon("Twin")), red);
    first.close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return IconDesktop::colourOf(source.runningApplicationIcon("Twin")) == blue; },
        5000));
}

// The window manager here replaces a picture it cannot read with its own, so
// the property is read from a window it does not manage.
TEST(WindowIcon, AFiveMegabyteBogusPropertyIsIgnored) {
    const auto display = X11Display::open();
    ASSERT_TRUE(display);
    xcb_connection_t* c = display->connection();
    const auto windowWith = [&](const QList<std::uint32_t>& values) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, display->root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const qsizetype piece = 60000;
        for (qsizetype at = 0; at < values.size(); at += piece) {
            const qsizetype n = std::min(piece, values.size() - at);
            xcb_change_property(c, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, w,
                                display->atom(X11Display::NET_WM_ICON), XCB_ATOM_CARDINAL, 32,
                                std::uint32_t(n), values.constData() + at);
        }
        xcb_flush(c);
        return w;
    };
    // 5 MB whose first image claims 4096 × 4096 pixels.
    QList<std::uint32_t> bogus(5'000'000 / 4, 0xff00ff00u);
    bogus[0] = bogus[1] = 4096;
    const xcb_window_t alone = windowWith(bogus);
    EXPECT_TRUE(display->windowIcon(alone).isNull());

    // A whole small image in front of it is still used.
    QList<std::uint32_t> small{16, 16};
    small.resize(2 + 256, 0xffff0000u);
    const xcb_window_t behind = windowWith(small + bogus);
    const QImage image = display->windowIcon(behind);
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.pixel(8, 8), 0xffff0000u);

    xcb_destroy_window(c, alone);
    xcb_destroy_window(c, behind);
    xcb_flush(c);
}

TEST_F(RunningIcons, TolviFindsNoIconWhetherItsOwnWindowIsOpenOrNot) {
    X11AppIconSource source(options);
    AppIcons closed(&source);
    EXPECT_TRUE(closed.icon(ActivityName::tolvi).isNull());

    // Tolvi's own window, with a picture of its own, and a stranger's window
    // that claims the reserved name.
    QWidget own;
    QPixmap picture(48, 48);
    picture.fill(Qt::red);
    own.setWindowIcon(QIcon(picture));
    own.resize(200, 100);
    own.show();
    TestWindowProcess claimant(
        {"--class", "tolvi.app,tolvi.app", "--icon", "48:ff0000", "--size", "200x100"});
    ASSERT_TRUE(listed(claimant));
    const auto display = X11Display::open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return display->clientList().contains(own.winId()); }, 5000));

    AppIcons open(&source);
    EXPECT_TRUE(open.icon(ActivityName::tolvi).isNull());
    // Under the name its window would otherwise have, nothing either.
    const QString ownName = DesktopEntryResolver::applicationName(
        std::nullopt, display->identity(xcb_window_t(own.winId())));
    ASSERT_FALSE(ownName.isEmpty());
    EXPECT_TRUE(source.runningApplicationIcon(ownName).isNull());
}

TEST_F(RunningIcons, AWaylandSessionSkipsRunningApplications) {
    TestWindowProcess painter(
        {"--gtk-id", "org.example.Painter", "--icon", "48:0000ff", "--size", "200x100"});
    ASSERT_TRUE(listed(painter));
    qputenv("WAYLAND_DISPLAY", "wayland-tolvi-test");
    X11AppIconSource source(options);
    const QIcon running = source.runningApplicationIcon("Painter");
    const QIcon installed = source.installedApplicationIcon("Painter");
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(running.isNull());
    EXPECT_EQ(IconDesktop::colourOf(installed), red);
}
