#include "Linux/Platform/X11/X11WindowHints.h"

#include <xcb/xcb.h>

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tolvi::X11WindowHints {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
}

QScreen* screenOf(QWidget& window) {
    QScreen* screen = window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

bool available() {
    return connection() != nullptr;
}

void skipTaskbarAndPager(QWidget& window) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const xcb_window_t id = xcb_window_t(window.winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Keep what the toolkit put there (stays-on-top) and add ours.
    std::vector<xcb_atom_t> atoms;
    const auto cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (xcb_atom_t a : wanted) {
        if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end()) {
            atoms.push_back(a);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}

void refreshUserTime(QWidget& window) {
    if (!connection()) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return;
    QScreen* screen = screenOf(window);
    // The toolkit's xcb plugin answers both by name.
    const auto stamp = quintptr(native->nativeResourceForScreen("gettimestamp", screen));
    using SetUserTime = void (*)(QScreen*, xcb_timestamp_t);
    auto set =
        reinterpret_cast<SetUserTime>(native->nativeResourceFunctionForScreen("setappusertime"));
    if (set && stamp) set(screen, xcb_timestamp_t(stamp));
}

bool compositing(QWidget& window) {
    // A Wayland compositor always composites.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
    xcb_connection_t* c = connection();
    if (!c) return false;
    QScreen* screen = screenOf(window);
    int number = 0;
    if (auto* native = QGuiApplication::platformNativeInterface()) {
        number = int(quintptr(native->nativeResourceForScreen("x11screen", screen)));
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(number);
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_ATOM_NONE) return false;
    const auto cookie = xcb_get_selection_owner(c, selection);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
    if (!reply) return false;
    const bool owned = reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

std::optional<QColor> trayForeground() {
    xcb_connection_t* c = connection();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!c || !native) return std::nullopt;
    // The window the toolkit docks its tray icons with.
    const auto tray = xcb_window_t(
        quintptr(native->nativeResourceForScreen("traywindow", QGuiApplication::primaryScreen())));
    if (tray == XCB_NONE) return std::nullopt;
    const xcb_atom_t colors = atom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (colors == XCB_ATOM_NONE) return std::nullopt;
    // Foreground, error, warning and success, as 16-bit red, green and blue.
    const auto cookie = xcb_get_property(c, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<QColor> foreground;
    if (reply->format == 32 && reply->type == XCB_ATOM_CARDINAL &&
        xcb_get_property_value_length(reply) >= 3 * 4) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        const auto channel = [](uint32_t v) { return int(std::min<uint32_t>(v, 0xffff) >> 8); };
        foreground = QColor(channel(values[0]), channel(values[1]), channel(values[2]));
    }
    std::free(reply);
    return foreground;
}

QObject* trayTracker() {
    if (!connection()) return nullptr;
    return QGuiApplication::platformNativeInterface();
}

}  // namespace tolvi::X11WindowHints
