// What a request does on X11 before it brings a window up: the user time the
// window manager compares, and the startup notification that ends a
// launcher's feedback, read back from the X server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QTest>
#include <QWidget>
#include <cstring>
#include <memory>

#include "Linux/Platform/X11/XcbActivation.h"

using namespace tolvi;

namespace {

// A connection of the test's own, as another client on the desktop.
struct Observer {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Observer() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }
    std::optional<quint32> cardinal(xcb_window_t window, const char* name) const {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(name), XCB_ATOM_ANY, 0, 1), nullptr);
        std::optional<quint32> value;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<quint32*>(xcb_get_property_value(reply));
        free(reply);
        return value;
    }
    // Where Qt keeps a window's _NET_WM_USER_TIME: on its user time window.
    std::optional<quint32> userTime(xcb_window_t window) const {
        const auto holder = cardinal(window, "_NET_WM_USER_TIME_WINDOW");
        return cardinal(holder.value_or(window), "_NET_WM_USER_TIME");
    }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
};

TEST(XcbActivation, TheStartupTimeIsTheIdsTimeStamp) {
    EXPECT_EQ(XcbActivation::startupTime("host-1-tolvi_TIME123456"), 123456u);
    EXPECT_EQ(XcbActivation::startupTime("a_TIME1_TIME42"), 42u);
    EXPECT_EQ(XcbActivation::startupTime("no-time"), 0u);
    EXPECT_EQ(XcbActivation::startupTime("x_TIME"), 0u);
    EXPECT_EQ(XcbActivation::startupTime("x_TIMEabc"), 0u);
    EXPECT_EQ(XcbActivation::startupTime("x_TIME99999999999"), 0u);
}

TEST(XcbActivation, ARequestWithoutIdStampsTheActivationWithTheServersTimeNow) {
    ASSERT_TRUE(XcbActivation::available());
    Observer x;
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto id = xcb_window_t(window.winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.userTime(id).has_value(); }));
    const quint32 before = *x.userTime(id);

    // Nothing happens in the window for a while; then a bus request comes.
    QTest::qWait(600);
    XcbActivation::prepare({});
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.userTime(id).value_or(0) >= before + 500; }))
        << "user time " << x.userTime(id).value_or(0) << " after " << before;

    // A launcher's id carries the launch's own time.
    XcbActivation::prepare("launcher-1-tolvi_TIME" + QByteArray::number(before + 100000));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.userTime(id) == before + 100000; }));
}

TEST(XcbActivation, TheStartupEndsWithARemoveMessageInPieces) {
    Observer x;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x.c, x.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);
    const xcb_atom_t begin = x.atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = x.atom("_NET_STARTUP_INFO");

    const QByteArray id = "openbox-4242-headless-gio-7_TIME31337";
    XcbActivation::completeStartup(id);

    QByteArray message;
    const bool ended = QTest::qWaitFor([&] {
        while (auto* event = xcb_poll_for_event(x.c)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (client->type == begin) message.clear();
                if (client->type == begin || client->type == more)
                    message.append(reinterpret_cast<const char*>(client->data.data8), 20);
            }
            free(event);
        }
        return message.contains('\0');
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(message.left(message.indexOf('\0')), "remove: ID=" + id);
}

}  // namespace
