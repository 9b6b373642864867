#include "Linux/Platform/Portal/DesktopPortalSettings.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPortal, "portal.settings")

namespace tolvi {

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A portal's answer comes as a variant (two nested for Read): the value inside.
QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}
}  // namespace

const QString DesktopPortalSettings::kService = QStringLiteral("org.freedesktop.portal.Desktop");

DesktopPortalSettings::DesktopPortalSettings(QDBusConnection bus, const QString& service,
                                             QObject* parent)
    : PortalSettings(parent),
      bus_(std::move(bus)),
      service_(service),
      watcher_(
          new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    // The slot's argument type must be known by name before the connection.
    qRegisterMetaType<QDBusVariant>();
    if (!bus_.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(portalSettingChanged(QString, QString, QDBusVariant)))) {
        qCWarning(lcPortal, "Cannot follow the settings portal's changes");
    }
    // A portal that starts (again) is asked anew for everything asked so far.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                owner_ = owner;
                if (owner.isEmpty()) return;
                for (const Key& key : std::as_const(asked_)) readLater(key);
            });
}

DesktopPortalSettings::~DesktopPortalSettings() {
    bus_.disconnect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

QDBusMessage DesktopPortalSettings::request(const Key& key, bool useRead) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service_, kPath, kInterface, useRead ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
    message << key.first << key.second;
    return message;
}

DesktopPortalSettings::Outcome DesktopPortalSettings::take(const Key& key,
                                                           const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        owner_ = reply.service();
        store(key, unwrap(reply.arguments().constFirst()));
        return Outcome::value;
    }
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        return Outcome::unknownMethod;
    }
    if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        return Outcome::timedOut;
    }
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        error == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
        return Outcome::noPortal;
    }
    // The portal has no such setting (portal.Error.NotFound) or refuses it.
    store(key, std::nullopt);
    return Outcome::none;
}

void DesktopPortalSettings::store(const Key& key, const std::optional<QVariant>& value) {
    const auto it = known_.constFind(key);
    const bool wasKnown = it != known_.constEnd();
    if (wasKnown && *it == value) return;
    known_.insert(key, value);
    // The first answer to a read the caller waited for is its return value;
    // everything else is news.
    if (value && (wasKnown || !reading_.contains(key))) {
        emit settingChanged(key.first, key.second, *value);
    }
}

std::optional<QVariant> DesktopPortalSettings::read(const QString& group, const QString& key) {
    const Key k(group, key);
    asked_.insert(k);
    if (const auto it = known_.constFind(k); it != known_.constEnd()) return *it;
    if (!waits_) {
        readLater(k);
        return std::nullopt;
    }
    reading_.insert(k);
    Outcome outcome = take(k, bus_.call(request(k, onlyRead_), QDBus::Block, kTimeoutMs));
    if (outcome == Outcome::unknownMethod && !onlyRead_) {
        onlyRead_ = true;
        outcome = take(k, bus_.call(request(k, true), QDBus::Block, kTimeoutMs));
    }
    reading_.remove(k);
    if (outcome == Outcome::timedOut) {
        qCWarning(lcPortal,
                  "The settings portal did not answer within %d ms; reading on in the "
                  "background",
                  kTimeoutMs);
        waits_ = false;
        readLater(k);
    }
    return known_.value(k, std::nullopt);
}

void DesktopPortalSettings::readLater(const Key& key) {
    if (pending_.contains(key)) return;
    const bool useRead = onlyRead_;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(request(key, useRead)), this);
    pending_.insert(key, {call, useRead});
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, call, key, useRead] { answered(key, call, useRead); });
}

void DesktopPortalSettings::answered(const Key& key, QDBusPendingCallWatcher* call, bool useRead) {
    call->disconnect(this);
    call->deleteLater();
    pending_.remove(key);
    if (take(key, call->reply()) == Outcome::unknownMethod && !useRead) {
        onlyRead_ = true;
        readLater(key);
    }
}

void DesktopPortalSettings::takeArrivedAnswers() {
    // The bus's own thread receives replies; a finished call needs only taking.
    const auto calls = pending_;
    for (auto it = calls.constBegin(); it != calls.constEnd(); ++it) {
        if (it->call->isFinished()) answered(it.key(), it->call, it->useRead);
    }
}

void DesktopPortalSettings::portalSettingChanged(const QString& group, const QString& key,
                                                 const QDBusVariant& value) {
    if (calledFromDBus()) {
        if (owner_.isEmpty()) {
            const QDBusReply<QString> owner = bus_.interface()->serviceOwner(service_);
            if (owner.isValid()) owner_ = owner.value();
        }
        if (message().service() != owner_) return;
    }
    const Key k(group, key);
    const QVariant plain = unwrap(value.variant());
    if (asked_.contains(k)) {
        store(k, plain);
    } else {
        emit settingChanged(group, key, plain);
    }
}

}  // namespace tolvi
