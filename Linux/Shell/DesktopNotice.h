#pragma once

#include <QDBusConnection>
#include <QString>

namespace tolvi {

// One message to the user through the desktop's notification server
// (org.freedesktop.Notifications), for what no window can say. Sent without
// waiting; a desktop with no server shows nothing, and that is logged. The
// texts are Tolvi's own and hold no markup.
void postDesktopNotice(const QString& title, const QString& body,
                       QDBusConnection bus = QDBusConnection::sessionBus());

}  // namespace tolvi
