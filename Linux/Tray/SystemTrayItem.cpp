#include "Linux/Tray/SystemTrayItem.h"

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace tolvi {

SystemTrayItem::SystemTrayItem(QObject* parent) : StatusItemBackend(parent) {
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The click is the pointer's: where it is now places the panel
                // when the icon's own rectangle is not known.
                if (reason == QSystemTrayIcon::Trigger) emit activated(QCursor::pos());
            });
}

bool SystemTrayItem::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_.show();
    return true;
}

void SystemTrayItem::hide() {
    icon_.hide();
}

void SystemTrayItem::setIcon(const QImage& scale1, const QImage& scale2) {
    QIcon icon;
    if (!scale1.isNull()) icon.addPixmap(QPixmap::fromImage(scale1));
    if (!scale2.isNull()) {
        QPixmap large = QPixmap::fromImage(scale2);
        large.setDevicePixelRatio(2);
        icon.addPixmap(large);
    }
    icon_.setIcon(icon);
}

void SystemTrayItem::setToolTip(const QString& title, const QString& text) {
    icon_.setToolTip(text.isEmpty() ? title : title + QLatin1Char('\n') + text);
}

std::optional<QRect> SystemTrayItem::geometry() const {
    // Right after it is embedded the toolkit reports the icon's rectangle
    // inside the tray's window, at the origin; that one places nothing.
    const QRect rect = icon_.geometry();
    if (rect.isEmpty() || rect.topLeft() == QPoint(0, 0)) return std::nullopt;
    return rect;
}

}  // namespace tolvi
