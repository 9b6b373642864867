#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "Linux/Platform/X11/DesktopEntryResolver.h"

namespace tolvi {

// A private connection to the X server, apart from the toolkit's own, with the
// atoms and property readings the workspace and the screen capture need.
// Replies that fail (a window that went away) read as nothing.
class X11Display {
public:
    enum Atom : int {
        NET_ACTIVE_WINDOW,
        NET_CLIENT_LIST_STACKING,
        NET_WM_NAME,
        NET_WM_PID,
        NET_WM_WINDOW_TYPE,
        NET_WM_WINDOW_TYPE_NORMAL,
        NET_WM_WINDOW_TYPE_DIALOG,
        NET_WM_STATE,
        NET_WM_STATE_HIDDEN,
        UTF8_STRING,
        COMPOUND_TEXT,
        GTK_APPLICATION_ID,
        KDE_NET_WM_DESKTOP_FILE,
        NET_CLIENT_LIST,
        NET_WM_ICON,
        AtomCount
    };

    // Nothing when there is no X server to talk to, or the session is a
    // Wayland session (where X tells nothing about the windows in front).
    static std::unique_ptr<X11Display> open();
    static bool waylandSession();
    ~X11Display();

    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(Atom which) const { return atoms_[which]; }
    bool failed() const { return xcb_connection_has_error(connection_) != 0; }
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

    // Longest title kept; windows may set anything.
    static constexpr std::uint32_t kMaxTextBytes = 4096;

    // A property of `window`, at most `maxBytes` of it; nothing when absent.
    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        std::uint8_t format = 0;
        QByteArray value;
        // More of it lay beyond `maxBytes`.
        bool truncated = false;
    };
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property,
                                              std::uint32_t maxBytes = kMaxTextBytes) const;
    std::optional<Property> takeProperty(xcb_get_property_cookie_t cookie) const;

    // A text property, decoded as its type says: UTF8_STRING as UTF-8, STRING
    // as Latin-1, COMPOUND_TEXT by its escape sequences. Text that cannot be
    // decoded, or of another type, is empty.
    QString text(const Property& property) const;
    static std::optional<std::uint32_t> cardinal(const Property& property);
    static QList<std::uint32_t> cardinals(const Property& property);
    // WM_CLASS's two strings: instance, then class.
    static std::pair<QString, QString> classHint(const Property& property);

    std::optional<xcb_window_t> activeWindow() const;
    // The title: _NET_WM_NAME, else WM_NAME; empty when it has neither.
    QString title(xcb_window_t window) const;
    // The process that owns the window's X client, as the server knows it;
    // nothing for remote clients or without the X-Resource extension.
    std::optional<std::uint32_t> clientPid(xcb_window_t window) const;
    // What the window tells about its application; the process only when the
    // server knows it, or the window says it and runs on this machine.
    WindowIdentity identity(xcb_window_t window) const;

    // The top-level windows the window manager manages, oldest first
    // (_NET_CLIENT_LIST); empty without a window manager.
    QList<xcb_window_t> clientList() const;
    // Longest _NET_WM_ICON read; a window may claim anything.
    static constexpr std::uint32_t kMaxIconBytes = 1024 * 1024;
    // The window's own picture (_NET_WM_ICON): its largest image of at most
    // 256 pixels a side among those that lie wholly in the first MiB.
    QImage windowIcon(xcb_window_t window) const;
    // The same, from the property's 32-bit values.
    static QImage largestIcon(const QByteArray& cardinals, int maxSide = 256);

private:
    X11Display(xcb_connection_t* connection, xcb_window_t root);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::array<xcb_atom_t, AtomCount> atoms_{};
    bool hasRes_ = false;
};

}  // namespace tolvi
