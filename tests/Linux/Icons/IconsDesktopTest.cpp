#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "tests/Linux/Icons/IconsFixture.h"

namespace tolvi {
namespace {

// The first picture of a window's _NET_WM_ICON, read by a client of its own.
QImage serverIcon(xcb_window_t window) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                   xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return {};
    const char name[] = "_NET_WM_ICON";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(c.get(), xcb_intern_atom(c.get(), 1, sizeof name - 1, name), nullptr),
        free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(
            c.get(),
            xcb_get_property(c.get(), 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1 << 20),
            nullptr),
        free);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    if (count < 2) return {};
    const int w = int(data[0]), h = int(data[1]);
    if (w <= 0 || h <= 0 || qint64(w) * h + 2 > count) return {};
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.setPixel(x, y, data[2 + y * w + x]);
    return picture;
}

TEST(FocusDockIconOnTheDesktop, TheWindowsIconCarriesTheGlowAndLosesItAfterFocus) {
    test::ReduceMotionSetting motion(true);  // one still frame with a glow
    const QImage plain = test::expectedPicture(0);
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(plain)));
    QWidget window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto id = xcb_window_t(window.winId());
    QTRY_COMPARE_WITH_TIMEOUT(serverIcon(id).size(), QSize(64, 64), 5000);
    EXPECT_EQ(serverIcon(id), plain.convertToFormat(QImage::Format_ARGB32));

    test::ManualClock time;
    MenuBarWave wave;
    FocusDockIcon dock(wave, time.clock());
    dock.setFocusing(true);
    const QImage still =
        test::expectedPicture(FocusDockIcon::kStillT).convertToFormat(QImage::Format_ARGB32);
    QTRY_COMPARE_WITH_TIMEOUT(serverIcon(id), still, 5000);
    // The glow shows on the server's copy: the lower middle is warmer.
    const QPoint glow = FocusDockIcon::glows(QRectF(0, 0, 64, 64),
                                             MarkBeat::pose(FocusDockIcon::kStillT).glowProgress)
                            .left.toPoint();
    EXPECT_GT(qGreen(serverIcon(id).pixel(glow)), qGreen(plain.pixel(glow)) + 20);

    dock.setFocusing(false);
    QTRY_COMPARE_WITH_TIMEOUT(serverIcon(id), plain.convertToFormat(QImage::Format_ARGB32), 5000);
}

}  // namespace
}  // namespace tolvi
