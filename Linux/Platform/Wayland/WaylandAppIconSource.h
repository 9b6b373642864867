#pragma once

#include <optional>

#include "Linux/Platform/X11/DesktopEntryResolver.h"
#include "Shared/Engine/AppIconSource.h"

namespace tolvi {

class WaylandWorkspace;

// Application icons on a Wayland desktop: no program may list another's
// windows, so a running application's icon is its desktop entry's, as the
// workspace found it when the application was in front; installed
// applications are the desktop entries, as on X11.
class WaylandAppIconSource final : public AppIconSource {
public:
    struct Options {
        // Application folders and messages locale for the entries; default:
        // the XDG folders and the process's locale settings.
        std::optional<QStringList> applicationDirs;
        std::optional<QString> messagesLocale;
    };

    // Sets up the icon theme (DesktopIconTheme::setUp).
    explicit WaylandAppIconSource(const WaylandWorkspace& workspace);
    WaylandAppIconSource(const WaylandWorkspace& workspace, Options options);

    QIcon runningApplicationIcon(const QString& name) override;
    QIcon installedApplicationIcon(const QString& name) override;

private:
    const WaylandWorkspace& workspace_;
    DesktopEntryResolver resolver_;
};

}  // namespace tolvi
