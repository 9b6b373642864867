#include "tests/support/FakeNotificationServer.h"

#include <QAtomicInt>
#include <QDBusConnectionInterface>
#include <QMutexLocker>

namespace tolvi::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

FakeNotificationServer::FakeNotificationServer(QStringList capabilities)
    : capabilities_(std::move(capabilities)) {}

std::unique_ptr<FakeNotificationServer> FakeNotificationServer::start(QStringList capabilities,
                                                                      bool answers, bool queue) {
    static QAtomicInt serial;
    std::unique_ptr<FakeNotificationServer> server(
        new FakeNotificationServer(std::move(capabilities)));
    server->hold_ = !answers;
    server->connectionName_ = QStringLiteral("tolvi-fake-notifications-%1").arg(++serial);
    server->thread_.setObjectName(QStringLiteral("fake-notification-server"));
    server->thread_.start();
    server->moveToThread(&server->thread_);

    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, server->connectionName_);
    // The object first, so no call can arrive before there is someone to answer.
    if (bus.isConnected() &&
        bus.registerObject(kPath, server.get(), QDBusConnection::ExportAllSlots)) {
        const auto reply = bus.interface()->registerService(
            kService,
            queue ? QDBusConnectionInterface::QueueService
                  : QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        server->registered_ =
            reply.value() == QDBusConnectionInterface::ServiceRegistered ||
            (queue && reply.value() == QDBusConnectionInterface::ServiceQueued);
    }
    return server;
}

FakeNotificationServer::~FakeNotificationServer() {
    {
        QDBusConnection bus(connectionName_);
        if (registered_) bus.unregisterService(kService);
        bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

QList<FakeNotificationServer::Notification> FakeNotificationServer::notifications() const {
    QMutexLocker lock(&mutex_);
    return notifications_;
}

QStringList FakeNotificationServer::calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
}

void FakeNotificationServer::failWith(const QString& method, const QString& errorName,
                                      const QString& text) {
    QMutexLocker lock(&mutex_);
    if (errorName.isEmpty()) {
        failures_.remove(method);
    } else {
        failures_.insert(method, {errorName, text});
    }
}

void FakeNotificationServer::holdReplies(bool hold) {
    QMutexLocker lock(&mutex_);
    hold_ = hold;
}

int FakeNotificationServer::releaseReplies() {
    QList<QDBusMessage> held;
    {
        QMutexLocker lock(&mutex_);
        held.swap(held_);
    }
    QDBusConnection bus(connectionName_);
    for (const QDBusMessage& reply : held) bus.send(reply);
    return int(held.size());
}

bool FakeNotificationServer::answersNormally(const QString& method, const QVariantList& reply) {
    QMutexLocker lock(&mutex_);
    calls_.append(method);
    const auto failure = failures_.constFind(method);
    if (failure == failures_.constEnd() && !hold_) return true;
    setDelayedReply(true);
    const QDBusMessage answer = failure != failures_.constEnd()
                                    ? message().createErrorReply(failure->first, failure->second)
                                    : message().createReply(reply);
    if (hold_) {
        held_.append(answer);
    } else {
        connection().send(answer);
    }
    return false;
}

QStringList FakeNotificationServer::GetCapabilities() {
    QStringList capabilities;
    {
        QMutexLocker lock(&mutex_);
        capabilities = capabilities_;
    }
    answersNormally(QStringLiteral("GetCapabilities"), {capabilities});
    return capabilities;
}

uint FakeNotificationServer::Notify(const QString& app_name, uint replaces_id,
                                    const QString& app_icon, const QString& summary,
                                    const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expire_timeout) {
    uint id = 0;
    {
        QMutexLocker lock(&mutex_);
        id = nextId_++;
        notifications_.append({app_name, replaces_id, app_icon, summary, body, actions, hints,
                               expire_timeout, vorodudov::Instant::now()});
    }
    answersNormally(QStringLiteral("Notify"), {id});
    return id;
}

void FakeNotificationServer::CloseNotification(uint) {
    answersNormally(QStringLiteral("CloseNotification"), {});
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& spec_version) {
    vendor = QStringLiteral("Tolvi tests");
    version = QStringLiteral("1.0");
    spec_version = QStringLiteral("1.2");
    const QString name = QStringLiteral("fake-notifications");
    answersNormally(QStringLiteral("GetServerInformation"), {name, vendor, version, spec_version});
    return name;
}

}  // namespace tolvi::test
