#include "Linux/Platform/X11/X11AppIconSource.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QPixmap>

#include "Linux/Platform/X11/DesktopIconTheme.h"
#include "Linux/Platform/X11/X11Display.h"

namespace tolvi {

namespace {

QString defaultOwnDesktopId() {
    QString id = QGuiApplication::desktopFileName();
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    return id;
}

}  // namespace

X11AppIconSource::X11AppIconSource() : X11AppIconSource(Options()) {}

X11AppIconSource::X11AppIconSource(Options options)
    : resolver_(options.applicationDirs, options.messagesLocale),
      ownDesktopId_(options.ownDesktopId ? *options.ownDesktopId : defaultOwnDesktopId()) {
    DesktopIconTheme::setUp();
}

X11AppIconSource::~X11AppIconSource() = default;

X11Display* X11AppIconSource::display() {
    // Opened on the first question, so a process that never shows an icon
    // keeps no second connection.
    if (!opened_) {
        opened_ = true;
        display_ = X11Display::open();
    }
    return display_ && !display_->failed() ? display_.get() : nullptr;
}

QIcon X11AppIconSource::runningApplicationIcon(const QString& name) {
    if (name.isEmpty()) return {};
    X11Display* d = display();
    if (!d) return {};
    const QString ownId = ownDesktopId_ + QLatin1String(".desktop");
    for (const xcb_window_t window : d->clientList()) {
        const WindowIdentity identity = d->identity(window);
        // Tolvi's own windows are recorded under its reserved name, never
        // under the name of an application.
        if (identity.pid != 0 && identity.pid == std::uint32_t(::getpid())) continue;
        const auto entry = resolver_.resolve(identity);
        if (entry && !ownDesktopId_.isEmpty() && entry->id == ownId) continue;
        if (DesktopEntryResolver::applicationName(entry, identity) != name) continue;
        // Only the first application of that name is asked.
        QIcon icon = entry ? DesktopIconTheme::icon(entry->icon) : QIcon();
        if (icon.isNull()) {
            const QImage picture = d->windowIcon(window);
            if (!picture.isNull()) icon = QIcon(QPixmap::fromImage(picture));
        }
        return icon;
    }
    return {};
}

QIcon X11AppIconSource::installedApplicationIcon(const QString& name) {
    const auto entry = resolver_.entryNamed(name);
    return entry ? DesktopIconTheme::icon(entry->icon) : QIcon();
}

}  // namespace tolvi
