#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

#include "Core/Instant.h"

namespace tolvi::test {

// A desktop notification server (org.freedesktop.Notifications) on the test's
// session bus, answering from a thread of its own on a connection of its own,
// so the code under test talks to it through the bus exactly as to a real one.
// Everything it records can be read from the test's thread.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        vorodudov::Instant received;  // wall-clock time of arrival
    };

    // Owns its thread and its bus name; registers at once and leaves the bus
    // when destroyed. `registered()` is false when the name was taken.
    // Without `answers` it keeps every reply back from the first call on.
    // With `queue`, a name already taken is waited for in the bus's queue,
    // and comes to this server when its owner leaves.
    static std::unique_ptr<FakeNotificationServer> start(QStringList capabilities = {"body",
                                                                                     "sound"},
                                                         bool answers = true, bool queue = false);
    ~FakeNotificationServer() override;
    bool registered() const { return registered_; }

    QList<Notification> notifications() const;
    // Method names in the order they arrived.
    QStringList calls() const;
    // Answers `method` with this D-Bus error from now on; empty name: answer normally.
    void failWith(const QString& method, const QString& errorName, const QString& text = {});
    // Keeps every reply back until released, as a slow server would.
    void holdReplies(bool hold);
    // Sends the replies kept back, in order; returns how many.
    int releaseReplies();

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version);

private:
    explicit FakeNotificationServer(QStringList capabilities);
    // Records the call and, when it is to fail or wait, takes care of the reply.
    bool answersNormally(const QString& method, const QVariantList& reply);

    mutable QMutex mutex_;
    QStringList capabilities_;
    QList<Notification> notifications_;
    QStringList calls_;
    QMap<QString, std::pair<QString, QString>> failures_;
    bool hold_ = false;
    QList<QDBusMessage> held_;
    uint nextId_ = 1;

    QThread thread_;
    QString connectionName_;
    bool registered_ = false;
};

}  // namespace tolvi::test
