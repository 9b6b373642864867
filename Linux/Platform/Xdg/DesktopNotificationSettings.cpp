#include "Linux/Platform/Xdg/DesktopNotificationSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace tolvi {

std::optional<DesktopNotificationSettings::Command> DesktopNotificationSettings::find() {
    const Command gnome{QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")}};
    const Command kde{QStringLiteral("systemsettings"), {QStringLiteral("kcm_notifications")}};
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const bool onKde = desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    for (const Command& candidate : onKde ? QList{kde, gnome} : QList{gnome, kde}) {
        const QString path = QStandardPaths::findExecutable(candidate.program);
        if (!path.isEmpty()) return Command{path, candidate.arguments};
    }
    return std::nullopt;
}

bool DesktopNotificationSettings::open() {
    const auto command = find();
    return command && QProcess::startDetached(command->program, command->arguments);
}

}  // namespace tolvi
