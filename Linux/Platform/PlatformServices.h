#pragma once

#include <functional>

namespace vorodudov {
class DefaultsStore;
class Http;
}

namespace tolvi {

class AppIconSource;
class ActivityRecorder;
class LoginItem;
class ScreenPermission;
class PortalSettings;
class SingleInstance;
class Workspace;

// The one place that chooses the real services of this desktop: the store,
// the clock, the players, notifications, now playing, the workspace and
// screen reading, and whatever else the application asks the desktop for.
// `TolviModel::shared()` is built here on them.
namespace PlatformServices {

// The running user's defaults store, opened once.
vorodudov::DefaultsStore& store();
// Where the activity views find application icons: running windows and
// installed desktop entries. Hand it to `AppIcons::shared()` at start.
AppIconSource& appIconSource();
// Opening at login: the user's autostart entry for this executable.
LoginItem& loginItem();
// Whether the screen can be read: granted on X11; on Wayland granted for
// window titles where the compositor tells them, else unavailable.
ScreenPermission& screenPermission();
// Opens the desktop's notification settings; empty when none is installed.
std::function<void()> notificationSettings();

// The desktop's settings portal, which the appearance ("system") and Reduce
// Motion follow.
PortalSettings& portalSettings();

// The network, from a module loaded at the first request (music downloads,
// cover thumbnails, updates): an idle Tolvi maps no network library.
vorodudov::Http& network();

// The single-instance service on the session bus (owned here; it claims
// nothing until asked).
SingleInstance& singleInstance();

// The desktop the recorder watches: the front window, sleep and wake.
Workspace& workspace();

// Keeps the recorder's "a Tolvi window is in front" flag, which decides
// whether the chime or a notification marks a phase end, true exactly while
// one of this process's windows is active. Without a GUI application no
// window can be, and it stays false.
void followActiveWindows(ActivityRecorder& recorder);

}  // namespace PlatformServices

}  // namespace tolvi
