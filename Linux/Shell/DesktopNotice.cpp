#include "Linux/Shell/DesktopNotice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

#include "Shared/Engine/AppBundle.h"

namespace tolvi {

Q_LOGGING_CATEGORY(desktopNoticeLog, "desktop-notice")

void postDesktopNotice(const QString& title, const QString& body, QDBusConnection bus) {
    if (!bus.isConnected()) {
        qCWarning(desktopNoticeLog) << "no session bus for:" << title;
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"),
         AppBundle::info(QStringLiteral("ApplicationIdentifier")).value_or(QStringLiteral("app.tolvi.Tolvi"))},
        {QStringLiteral("suppress-sound"), true}};
    message << QStringLiteral("Tolvi") << uint(0) << QString() << title << body
            << QStringList() << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, title] {
                         watcher->deleteLater();
                         if (watcher->isError()) {
                             qCWarning(desktopNoticeLog)
                                 << "not shown:" << title << watcher->error().message();
                         }
                     });
}

}  // namespace tolvi
