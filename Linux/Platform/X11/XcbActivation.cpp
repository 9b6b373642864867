#include "Linux/Platform/X11/XcbActivation.h"

#include <xcb/xcb.h>

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>

namespace tolvi {

namespace {

// The toolkit hands its functions out under one generic type.
template <typename F, typename G>
F resourceFunction(G generic) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(generic));
}

QPlatformNativeInterface* native() {
    return XcbActivation::available() ? QGuiApplication::platformNativeInterface() : nullptr;
}

xcb_timestamp_t serverTime() {
    QPlatformNativeInterface* ni = native();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ni || !screen) return XCB_CURRENT_TIME;
    return xcb_timestamp_t(
        reinterpret_cast<quintptr>(ni->nativeResourceForScreen("gettimestamp", screen)));
}

void setUserTime(xcb_timestamp_t time) {
    QPlatformNativeInterface* ni = native();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ni || !screen || time == XCB_CURRENT_TIME) return;
    using SetTime = void (*)(QScreen*, xcb_timestamp_t);
    // The toolkit stamps its activation request with the application time and
    // the window's _NET_WM_USER_TIME with the user time: both move forward.
    for (const char* name : {"setapptime", "setappusertime"}) {
        if (auto set = resourceFunction<SetTime>(ni->nativeResourceFunctionForScreen(name)))
            set(screen, time);
    }
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

}  // namespace

bool XcbActivation::available() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

unsigned int XcbActivation::startupTime(const QByteArray& startupId) {
    const int at = startupId.lastIndexOf("_TIME");
    if (at < 0) return 0;
    bool ok = false;
    const qulonglong time = startupId.mid(at + 5).toULongLong(&ok);
    return ok && time <= 0xFFFFFFFFull ? static_cast<unsigned int>(time) : 0;
}

void XcbActivation::prepare(const QByteArray& startupId) {
    QPlatformNativeInterface* ni = native();
    if (!ni) return;
    if (!startupId.isEmpty()) {
        using SetStartupId = void (*)(const char*);
        if (auto set = resourceFunction<SetStartupId>(
                ni->nativeResourceFunctionForIntegration("setstartupid")))
            set(startupId.constData());
    }
    const unsigned int launched = startupTime(startupId);
    setUserTime(launched != 0 ? launched : serverTime());
}

void XcbActivation::completeStartup(const QByteArray& startupId) {
    if (startupId.isEmpty() || !available()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.data) return;
    const xcb_window_t root = screens.data->root;

    // The startup notification message: "remove: ID=<id>" and its final zero,
    // in pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN. The id
    // was checked to hold no space, quote or backslash.
    const QByteArray text = QByteArrayLiteral("remove: ID=") + startupId + '\0';
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    const xcb_window_t sender = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    for (qsizetype sent = 0; sent < text.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, text.constData() + sent,
                    size_t(std::min<qsizetype>(20, text.size() - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(connection, sender);
    xcb_flush(connection);
}

}  // namespace tolvi
