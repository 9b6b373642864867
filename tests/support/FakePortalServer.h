#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <memory>

namespace tolvi::test {

// A settings portal (org.freedesktop.portal.Settings at
// /org/freedesktop/portal/desktop) on the test's session bus, answering from a
// thread of its own on a connection of its own, so the code under test reads it over the bus as it
// would read the desktop's. It can act as an old portal without ReadOne (Read answers a variant
// within a variant, as those did), keep its answers back like a hung one, and announce changes with
// SettingChanged.
class FakePortalServer : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Takes `service` on the bus; `registered()` is false when it was taken.
    static std::unique_ptr<FakePortalServer> start(const QString& service);
    ~FakePortalServer() override;
    bool registered() const { return registered_; }
    QString service() const { return service_; }

    // Sets a value; with `announce`, sends SettingChanged too.
    void set(const QString& group, const QString& key, const QVariant& value, bool announce = true);
    void remove(const QString& group, const QString& key);
    // Without ReadOne, as portals before version 2.
    void setReadOneSupported(bool supported);
    // Keeps every answer back until released.
    void holdReplies(bool hold);
    int releaseReplies();
    // Method names in the order they arrived.
    QStringList calls() const;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    FakePortalServer() = default;
    QDBusMessage answer(const QDBusMessage& message);

    mutable QMutex mutex_;
    QHash<QPair<QString, QString>, QVariant> values_;
    QStringList calls_;
    bool readOne_ = true;
    bool hold_ = false;
    QList<QDBusMessage> held_;
    QString service_;
    QString connectionName_;
    bool registered_ = false;
    QThread thread_;
};

}  // namespace tolvi::test
