#pragma once

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>
#include <utility>

namespace tolvi::test {

// This process's accessible objects as a screen reader finds them: over the
// desktop's accessibility bus, from Qt's bridge. Turn accessibility on first
// (see start()).
class AtSpiTree {
public:
    struct Node {
        QString name;
        quint32 role = 0;
    };

    // Starts the accessibility bus when it is not up yet and has Qt's bridge
    // act as if a screen reader listened. Call before the first widget: the
    // bridge reads the variable when it first meets the bus.
    static void start() {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    }

    // Connects to the accessibility bus and finds the bridge of this process.
    bool open() {
        const QDBusMessage address =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
            return false;
        bus_ = QDBusConnection::connectToBus(address.arguments().first().toString(),
                                             QStringLiteral("tolvi-atspi-reader"));
        if (!bus_.isConnected()) return false;
        // The bus lists its names; the bridge is this process's other
        // connection, which it may still be making.
        return QTest::qWaitFor([&] { return !(bridge_ = bridgeName()).isEmpty(); }, 10000);
    }

    // Every object below the application's root, depth first (at most `limit`).
    QList<Node> nodes(int limit = 400) {
        QList<Node> out;
        QList<QString> paths{QStringLiteral("/org/a11y/atspi/accessible/root")};
        while (!paths.isEmpty() && out.size() < limit) {
            const QString path = paths.takeFirst();
            const QDBusMessage name =
                call(path, "org.freedesktop.DBus.Properties", "Get",
                     {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
            const QDBusMessage role = call(path, "org.a11y.atspi.Accessible", "GetRole", {});
            Node node;
            if (!name.arguments().isEmpty())
                node.name = name.arguments().first().value<QDBusVariant>().variant().toString();
            if (!role.arguments().isEmpty()) node.role = role.arguments().first().toUInt();
            out << node;
            const QDBusMessage children =
                call(path, "org.a11y.atspi.Accessible", "GetChildren", {});
            if (children.arguments().isEmpty()) continue;
            QList<QString> below;
            const auto array = children.arguments().first().value<QDBusArgument>();
            array.beginArray();
            while (!array.atEnd()) {
                QString service;
                QDBusObjectPath child;
                array.beginStructure();
                array >> service >> child;
                array.endStructure();
                if (service == bridge_) below << child.path();
            }
            array.endArray();
            paths = below + paths;
        }
        return out;
    }

    QStringList names(int limit = 400) {
        QStringList out;
        for (const Node& node : nodes(limit)) out << node.name;
        return out;
    }

    ~AtSpiTree() { QDBusConnection::disconnectFromBus(QStringLiteral("tolvi-atspi-reader")); }

private:
    QString bridgeName() const {
        const QStringList names = bus_.interface()->registeredServiceNames().value();
        for (const QString& name : names) {
            if (!name.startsWith(':') || name == bus_.baseService()) continue;
            if (bus_.interface()->servicePid(name).value() == uint(getpid())) return name;
        }
        return {};
    }

    // The bridge answers on this thread: the call waits with the event loop running.
    QDBusMessage call(const QString& path, const char* interface, const char* method,
                      const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            bridge_, path, QString::fromLatin1(interface), QString::fromLatin1(method));
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message, 5000);
        QTest::qWaitFor([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    QDBusConnection bus_{QString()};
    QString bridge_;
};

}  // namespace tolvi::test
