#pragma once

#include <QDBusConnection>
#include <QObject>

namespace tolvi::test {

// GNOME's screensaver (org.gnome.ScreenSaver) on a bus connection of its own.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.ScreenSaver")
public:
    explicit FakeScreenSaver(const QString& connectionName, bool active = false)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          active_(active) {}
    ~FakeScreenSaver() override { QDBusConnection::disconnectFromBus(bus_.name()); }

    bool own() {
        return bus_.registerObject(
                   "/org/gnome/ScreenSaver", this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus_.registerService(QStringLiteral("org.gnome.ScreenSaver"));
    }
    void setActive(bool active) {
        active_ = active;
        emit ActiveChanged(active);
    }

public slots:
    bool GetActive() const { return active_; }

signals:
    void ActiveChanged(bool active);

private:
    QDBusConnection bus_;
    bool active_;
};

}  // namespace tolvi::test
