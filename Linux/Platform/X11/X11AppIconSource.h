#pragma once

#include <memory>
#include <optional>

#include "Linux/Platform/X11/DesktopEntryResolver.h"
#include "Shared/Engine/AppIconSource.h"

namespace tolvi {

class X11Display;

// Application icons on an X11 desktop: running applications are the windows
// the window manager lists, named the way the workspace names the window in
// front; installed applications are the desktop entries. Without an X server
// (a Wayland session) only installed applications answer.
class X11AppIconSource : public AppIconSource {
public:
    struct Options {
        // Application folders and messages locale for the entries; default:
        // the XDG folders and the process's locale settings.
        std::optional<QStringList> applicationDirs;
        std::optional<QString> messagesLocale;
        // Tolvi's own desktop file id (without ".desktop"); default: the
        // application's desktop file name.
        std::optional<QString> ownDesktopId;
    };

    // Sets up the icon theme (DesktopIconTheme::setUp).
    X11AppIconSource();
    explicit X11AppIconSource(Options options);
    ~X11AppIconSource() override;

    QIcon runningApplicationIcon(const QString& name) override;
    QIcon installedApplicationIcon(const QString& name) override;

private:
    X11Display* display();

    DesktopEntryResolver resolver_;
    QString ownDesktopId_;
    bool opened_ = false;
    std::unique_ptr<X11Display> display_;
};

}  // namespace tolvi
