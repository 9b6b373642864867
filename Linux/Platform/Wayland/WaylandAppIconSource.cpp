#include "Linux/Platform/Wayland/WaylandAppIconSource.h"

#include "Linux/Platform/Wayland/WaylandWorkspace.h"
#include "Linux/Platform/X11/DesktopIconTheme.h"

namespace tolvi {

WaylandAppIconSource::WaylandAppIconSource(const WaylandWorkspace& workspace)
    : WaylandAppIconSource(workspace, Options()) {}

WaylandAppIconSource::WaylandAppIconSource(const WaylandWorkspace& workspace, Options options)
    : workspace_(workspace), resolver_(options.applicationDirs, options.messagesLocale) {
    DesktopIconTheme::setUp();
}

QIcon WaylandAppIconSource::runningApplicationIcon(const QString& name) {
    const QString icon = workspace_.iconOf(name);
    return icon.isEmpty() ? QIcon() : DesktopIconTheme::icon(icon);
}

QIcon WaylandAppIconSource::installedApplicationIcon(const QString& name) {
    const auto entry = resolver_.entryNamed(name);
    return entry ? DesktopIconTheme::icon(entry->icon) : QIcon();
}

}  // namespace tolvi
