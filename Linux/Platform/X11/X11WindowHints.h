#pragma once

#include <QColor>
#include <optional>

class QObject;
class QWidget;

namespace tolvi::X11WindowHints {

// Whether the window system runs on X11 (the xcb platform).
bool available();

// Keeps a window that is about to be shown out of taskbars and pagers: adds
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to its state while
// it is unmapped (the window manager reads the property when it maps).
void skipTaskbarAndPager(QWidget& window);

// Marks the application's latest user action as happening now, from a fresh
// server timestamp, so the window manager lets the next window shown take
// focus (focus-stealing prevention would refuse it otherwise).
void refreshUserTime(QWidget& window);

// Whether a compositing manager owns _NET_WM_CM_S0 on the window's screen,
// so translucent corners show as such; always on Wayland.
bool compositing(QWidget& window);

// The foreground colour the XEmbed tray asks its icons to draw in: the first
// of the four colours in _NET_SYSTEM_TRAY_COLORS on the tray's window, when
// a tray is there and sets them.
std::optional<QColor> trayForeground();

// The toolkit's object that signals systemTrayWindowChanged(QScreen*) when
// another XEmbed tray takes over or the tray goes; none off X11.
QObject* trayTracker();

}  // namespace tolvi::X11WindowHints
