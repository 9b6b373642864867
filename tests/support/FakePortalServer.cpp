#include "tests/support/FakePortalServer.h"

#include <QAtomicInt>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QMutexLocker>

namespace tolvi::test {

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
}  // namespace

std::unique_ptr<FakePortalServer> FakePortalServer::start(const QString& service) {
    static QAtomicInt serial;
    std::unique_ptr<FakePortalServer> server(new FakePortalServer());
    server->service_ = service;
    server->connectionName_ = QStringLiteral("tolvi-fake-portal-%1").arg(++serial);
    server->thread_.setObjectName(QStringLiteral("fake-portal"));
    server->thread_.start();
    server->moveToThread(&server->thread_);
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, server->connectionName_);
    server->registered_ =
        bus.isConnected() && bus.registerVirtualObject(kPath, server.get()) &&
        bus.interface()
                ->registerService(service, QDBusConnectionInterface::DontQueueService,
                                  QDBusConnectionInterface::DontAllowReplacement)
                .value() == QDBusConnectionInterface::ServiceRegistered;
    return server;
}

FakePortalServer::~FakePortalServer() {
    {
        QDBusConnection bus(connectionName_);
        if (registered_) bus.unregisterService(service_);
        bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

void FakePortalServer::set(const QString& group, const QString& key, const QVariant& value,
                           bool announce) {
    {
        QMutexLocker lock(&mutex_);
        values_.insert({group, key}, value);
    }
    if (!announce) return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    QDBusConnection(connectionName_).send(signal);
}

void FakePortalServer::remove(const QString& group, const QString& key) {
    QMutexLocker lock(&mutex_);
    values_.remove({group, key});
}

void FakePortalServer::setReadOneSupported(bool supported) {
    QMutexLocker lock(&mutex_);
    readOne_ = supported;
}

void FakePortalServer::holdReplies(bool hold) {
    QMutexLocker lock(&mutex_);
    hold_ = hold;
}

int FakePortalServer::releaseReplies() {
    QList<QDBusMessage> held;
    {
        QMutexLocker lock(&mutex_);
        held.swap(held_);
    }
    QDBusConnection bus(connectionName_);
    for (const QDBusMessage& message : held) bus.send(answer(message));
    return static_cast<int>(held.size());
}

QStringList FakePortalServer::calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
}

QDBusMessage FakePortalServer::answer(const QDBusMessage& message) {
    QMutexLocker lock(&mutex_);
    const QString method = message.member();
    const bool known =
        method == QLatin1String("Read") || (method == QLatin1String("ReadOne") && readOne_);
    if (message.interface() != kInterface || !known) {
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("No such method"));
    }
    const QList<QVariant> args = message.arguments();
    const QPair<QString, QString> key(args.value(0).toString(), args.value(1).toString());
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                        QStringLiteral("Requested setting not found"));
    }
    QVariant value = QVariant::fromValue(QDBusVariant(*it));
    if (method == QLatin1String("Read")) value = QVariant::fromValue(QDBusVariant(value));
    return message.createReply(value);
}

bool FakePortalServer::handleMessage(const QDBusMessage& message,
                                     const QDBusConnection& connection) {
    {
        QMutexLocker lock(&mutex_);
        calls_ << message.member();
        if (hold_) {
            held_ << message;
            return true;
        }
    }
    QDBusConnection(connection).send(answer(message));
    return true;
}

QString FakePortalServer::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.portal.Settings\">"
        "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/>"
        "</signal></interface>");
}

}  // namespace tolvi::test
