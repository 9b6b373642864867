#include "Linux/Tray/SystemTrayItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <cmath>

#include "Linux/Platform/X11/X11WindowHints.h"
#include "Shared/Design/Appearance.h"

namespace tolvi {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance, 0 (black) to 1 (white).
double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

}  // namespace

SystemTrayItem::SystemTrayItem(QObject* parent) : StatusItemBackend(parent) {
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The click is the pointer's: where it is now places the panel
                // when the icon's own rectangle is not known.
                if (reason == QSystemTrayIcon::Trigger) emit activated(QCursor::pos());
            });
    lookTimer_.setInterval(kLookIntervalMs);
    connect(&lookTimer_, &QTimer::timeout, this, &SystemTrayItem::look);
    // A tray may follow the desktop's theme, and another tray may take over.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this,
            &SystemTrayItem::lookAgain);
    if (QObject* tracker = X11WindowHints::trayTracker()) {
        if (tracker->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
            connect(tracker, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(lookAgain()));
        }
    }
}

bool SystemTrayItem::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_.show();
    lookAgain();
    return true;
}

void SystemTrayItem::hide() {
    lookTimer_.stop();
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

bool SystemTrayItem::isLight(const QColor& background) {
    // Where black and white give the same contrast ratio.
    return luminance(background) > 0.179;
}

std::optional<QColor> SystemTrayItem::commonColor(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    QRgb common = 0;
    int most = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int n = ++counts[line[x]];
            if (n > most) {
                most = n;
                common = line[x];
            }
        }
    }
    return QColor::fromRgb(common);
}

void SystemTrayItem::lookAgain() {
    if (!visible()) return;
    looks_ = 0;
    lastSeen_.reset();
    look();
    if (looks_ > 0) lookTimer_.start();
}

void SystemTrayItem::look() {
    // The colours the tray names for its icons come first.
    if (const auto foreground = X11WindowHints::trayForeground()) {
        lookTimer_.stop();
        setTrayLight(!isLight(*foreground));
        return;
    }
    if (++looks_ > kLookAttempts) {
        lookTimer_.stop();
        return;
    }
    // Else what the tray shows around the icon, once it is in place: the
    // mark covers the lesser part of its box.
    const auto rect = geometry();
    QScreen* screen = rect ? QGuiApplication::screenAt(rect->center()) : nullptr;
    if (!screen) return;
    const QRect local = rect->translated(-screen->geometry().topLeft());
    const auto seen = commonColor(
        screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage());
    if (!seen) return;
    // Two looks that agree: the icon is embedded and the tray has drawn.
    if (lastSeen_ == seen) {
        lookTimer_.stop();
        setTrayLight(isLight(*seen));
        return;
    }
    lastSeen_ = seen;
}

void SystemTrayItem::setTrayLight(std::optional<bool> light) {
    if (light == trayLight_) return;
    trayLight_ = light;
    emit trayLookChanged();
}

}  // namespace tolvi
