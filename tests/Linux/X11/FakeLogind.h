#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace tolvi::test {

// The one login session of FakeLogind, with the two properties desktops set.
class FakeLoginSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool active() const { return active_; }
    bool lockedHint() const { return locked_; }

    bool active_ = true;
    bool locked_ = false;
};

// Plays logind on a bus connection of its own (the test's session bus stands
// for the system bus): the manager answers GetSessionByPID with one session
// and publishes PreparingForSleep; the session publishes Active and
// LockedHint and announces their changes as logind does.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(bool PreparingForSleep READ preparingForSleep)
public:
    static inline const QString kSessionPath =
        QStringLiteral("/org/freedesktop/login1/session/_31");

    explicit FakeLogind(const QString& connectionName, bool active = true, bool locked = false)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
        session_.active_ = active;
        session_.locked_ = locked;
    }
    ~FakeLogind() override { QDBusConnection::disconnectFromBus(bus_.name()); }

    // Publishes the objects, then takes the name.
    bool own(const QString& service = QStringLiteral("org.freedesktop.login1")) {
        return bus_.registerObject(
                   "/org/freedesktop/login1", this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
               bus_.registerObject(kSessionPath, &session_, QDBusConnection::ExportAllProperties) &&
               bus_.registerService(service);
    }
    void send(const QString& path, const QString& interface, const QString& name,
              const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }
    void setActive(bool active) {
        session_.active_ = active;
        announce(QStringLiteral("Active"), active);
    }
    void setLocked(bool locked) {
        session_.locked_ = locked;
        announce(QStringLiteral("LockedHint"), locked);
    }
    bool preparingForSleep() const { return false; }

public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSessionPath); }

private:
    void announce(const QString& property, bool value) {
        send(kSessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("PropertiesChanged"),
             {QStringLiteral("org.freedesktop.login1.Session"), QVariantMap{{property, value}},
              QStringList()});
    }

    QDBusConnection bus_;
    FakeLoginSession session_;
};

}  // namespace tolvi::test
