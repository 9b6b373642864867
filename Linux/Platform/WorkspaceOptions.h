#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvi {

// What a desktop's workspace (X11 or Wayland) is built on; tests give their own.
struct WorkspaceOptions {
    // Where logind, the screensavers and the compositor's services are reached.
    QDBusConnection system = QDBusConnection::systemBus();
    QDBusConnection session = QDBusConnection::sessionBus();
    // Application folders and messages locale for the desktop entries.
    std::optional<QStringList> applicationDirs;
    std::optional<QString> messagesLocale;
    // Tolvi's own desktop file id (without ".desktop"); default: the
    // application's desktop file name.
    std::optional<QString> ownDesktopId;
    // The name Tolvi's script is loaded under in KWin. One Tolvi runs in a
    // session, so a script under this name is its own, or one an earlier run
    // left behind; tests that run beside Tolvi choose another.
    QString kwinScriptName = QStringLiteral("tolvi-front-window");
};

}  // namespace tolvi
