#include "Linux/Tray/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "statusnotifieritemadaptor.h"

namespace tolvi {

SniIconPixmap SniIconPixmap::fromImage(const QImage& image) {
    SniIconPixmap pixmap;
    if (image.isNull()) return pixmap;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            *out++ = uchar(qAlpha(p));
            *out++ = uchar(qRed(p));
            *out++ = uchar(qGreen(p));
            *out++ = uchar(qBlue(p));
        }
    }
    return pixmap;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

void StatusNotifierItem::registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    Q_UNUSED(done);
}

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, QObject* parent)
    : StatusItemBackend(parent),
      bus_(bus),
      watcher_(new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), bus,
                                       QDBusServiceWatcher::WatchForRegistration, this)) {
    registerTypes();
    new StatusNotifierItemAdaptor(this);
    // A watcher that starts late or restarts knows nothing of us: tell it again.
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (visible()) registerWithWatcher();
        emit hostChanged();
    });
}

StatusNotifierItem::~StatusNotifierItem() {
    hide();
}

bool StatusNotifierItem::hostAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher")
        << QStringLiteral("IsStatusNotifierHostRegistered");
    // The watcher is another process, so a short blocking call is safe; an
    // absent watcher answers at once with an error from the bus.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool StatusNotifierItem::show() {
    if (visible()) return true;
    if (!bus_.isConnected()) return false;
    // A fresh name each time: a watcher may still hold the old one for a moment.
    static int serial = 0;
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++serial);
    if (!bus_.registerObject(QString::fromLatin1(kObjectPath), this,
                             QDBusConnection::ExportAdaptors)) {
        return false;
    }
    if (!bus_.registerService(name)) {
        bus_.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    service_ = name;
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::hide() {
    if (!visible()) return;
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    // The watcher drops an item whose name leaves the bus.
    bus_.unregisterService(service_);
    service_.clear();
}

void StatusNotifierItem::registerWithWatcher(int attempt) {
    if (!visible()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
        QStringLiteral("org.kde.StatusNotifierWatcher"),
        QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Asynchronous: the watcher reads our properties before it answers. A
    // watcher that has just taken its name may not answer yet: try again a
    // few times, a moment apart.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, attempt, name = service_] {
                pending->deleteLater();
                if (!pending->isError() || attempt >= kRegisterAttempts || name != service_) return;
                QTimer::singleShot(kRegisterRetryMs, this, [this, attempt, name] {
                    if (name == service_) registerWithWatcher(attempt + 1);
                });
            });
}

const SniIconPixmap& StatusNotifierItem::encoded(const QImage& image) {
    const qint64 key = image.cacheKey();
    const auto found = encoded_.constFind(key);
    if (found != encoded_.cend()) return *found;
    // Pictures of an ink no longer shown are dropped all at once.
    if (encoded_.size() >= kEncodedLimit) encoded_.clear();
    return *encoded_.insert(key, SniIconPixmap::fromImage(image));
}

void StatusNotifierItem::setIcon(const QImage& scale1, const QImage& scale2) {
    SniIconPixmapList icon;
    for (const QImage& image : {scale1, scale2}) {
        if (!image.isNull()) icon.append(encoded(image));
    }
    if (icon == icon_) return;
    icon_ = std::move(icon);
    if (visible()) emit NewIcon();
}

void StatusNotifierItem::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    if (visible()) emit NewTitle();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == tipTitle_ && text == tipText_) return;
    tipTitle_ = title;
    tipText_ = text;
    if (visible()) emit NewToolTip();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == guide_) return;
    label_ = label;
    guide_ = guide;
    if (visible()) emit XAyatanaNewLabel(label_, guide_);
}

SniToolTip StatusNotifierItem::toolTip() const {
    return {QString(), {}, tipTitle_, tipText_};
}

std::optional<QPoint> StatusNotifierItem::pointOf(int x, int y) {
    // Hosts that do not know where the click was send (0, 0).
    if (x == 0 && y == 0) return std::nullopt;
    // Any caller on the bus can send any point: it is brought onto the nearest
    // screen, so that nothing placed beside it leaves the int range.
    std::optional<QPoint> nearest;
    double best = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        if (area.isEmpty()) continue;
        const int cx = std::clamp(x, area.left(), area.right());
        const int cy = std::clamp(y, area.top(), area.bottom());
        const double dx = double(x) - cx;
        const double dy = double(y) - cy;
        const double distance = dx * dx + dy * dy;
        if (!nearest || distance < best) {
            nearest = QPoint(cx, cy);
            best = distance;
        }
    }
    return nearest;
}

void StatusNotifierItem::ContextMenu(int x, int y) {
    emit contextMenuRequested(pointOf(x, y));
}

void StatusNotifierItem::Activate(int x, int y) {
    emit activated(pointOf(x, y));
}

void StatusNotifierItem::SecondaryActivate(int x, int y) {
    emit activated(pointOf(x, y));
}

void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace tolvi
