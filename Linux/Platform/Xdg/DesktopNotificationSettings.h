#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tolvi::DesktopNotificationSettings {

// A program and its arguments, started directly (no shell).
struct Command {
    QString program;
    QStringList arguments;
    bool operator==(const Command&) const = default;
};

// The desktop's notification settings: GNOME's "gnome-control-center
// notifications" or KDE's "systemsettings kcm_notifications", the one that
// matches XDG_CURRENT_DESKTOP first, else the other; each only when its
// program is found on PATH. Nothing when neither is installed.
std::optional<Command> find();

// Starts what find() gives; false when there is nothing or it did not start.
bool open();

}  // namespace tolvi::DesktopNotificationSettings
