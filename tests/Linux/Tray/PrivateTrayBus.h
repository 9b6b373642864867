#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <memory>

namespace tolvi::test {

// A session bus of the test's own, with the real status-notifier watcher of
// the desktop and, when asked, a tray. Everything stops with the object.
class PrivateTrayBus {
public:
    PrivateTrayBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        daemon_.start();
        daemon_.waitForStarted(5000);
        QDeadlineTimer deadline(5000);
        while (!daemon_.canReadLine() && !deadline.hasExpired()) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        static int serial = 0;
        name_ = QStringLiteral("tray-test-%1").arg(++serial);
        QDBusConnection::connectToBus(address_, name_ + "-item");
        QDBusConnection::connectToBus(address_, name_ + "-host");
    }
    ~PrivateTrayBus() {
        stop(tray_);
        stop(watcher_);
        QDBusConnection::disconnectFromBus(name_ + "-item");
        QDBusConnection::disconnectFromBus(name_ + "-host");
        stop(daemon_);
    }

    QString address() const { return address_; }
    // The bus daemon's and the real tray's processes (0 when not running).
    qint64 daemonPid() const { return daemon_.processId(); }
    qint64 trayPid() const { return tray_.processId(); }
    // The connection Tolvi's item uses, and the test's own as the tray host.
    QDBusConnection itemBus() const { return QDBusConnection(name_ + "-item"); }
    QDBusConnection hostBus() const { return QDBusConnection(name_ + "-host"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        return env;
    }

    // Starts the desktop's watcher and waits until it owns its name.
    bool startWatcher() {
        stop(watcher_);
        watcher_.setProcessEnvironment(environment());
        watcher_.setProgram(QStringLiteral("status-notifier-watcher"));
        watcher_.start();
        return waitFor(
            [this] { return hasOwner(QStringLiteral("org.kde.StatusNotifierWatcher")); });
    }
    void stopWatcher() {
        stop(watcher_);
        waitFor([this] { return !hasOwner(QStringLiteral("org.kde.StatusNotifierWatcher")); });
    }

    // Registers the test's own connection with the watcher as a tray.
    bool registerHost() {
        const QString name = QStringLiteral("org.kde.StatusNotifierHost-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++hosts_);
        QDBusConnection host = hostBus();
        host.registerService(name);
        QDBusMessage call = watcherCall(QStringLiteral("RegisterStatusNotifierHost"));
        call << name;
        // The watcher owns its name a moment before it answers on its object.
        return waitFor([&] {
            return PrivateTrayBus::call(host, call, 1000).type() == QDBusMessage::ReplyMessage;
        });
    }

    // The real tray, drawn on the X server; it registers as the host itself.
    // At `scale` 2 it draws everything twice as large (GDK_SCALE).
    bool startTray(const QStringList& arguments, int scale = 1) {
        QProcessEnvironment env = environment();
        if (scale != 1) env.insert(QStringLiteral("GDK_SCALE"), QString::number(scale));
        tray_.setProcessEnvironment(env);
        tray_.setProgram(QStringLiteral("gtk-sni-tray-standalone"));
        tray_.setArguments(arguments);
        tray_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tray_.start();
        return tray_.waitForStarted(5000);
    }

    static QDBusMessage watcherCall(const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                              QStringLiteral("/StatusNotifierWatcher"),
                                              QStringLiteral("org.kde.StatusNotifierWatcher"),
                                              method);
    }

    // The items the watcher lists.
    QStringList registeredItems() const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher")
            << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage reply = call(hostBus(), get);
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toStringList();
    }

    bool hasOwner(const QString& name) const {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        ask << name;
        const QDBusMessage reply = hostBus().call(ask, QDBus::Block, 2000);
        return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
    }

    // A call that keeps the event loop turning, so an object of this very
    // process can answer it.
    static QDBusMessage call(QDBusConnection bus, const QDBusMessage& message,
                             int timeoutMs = 5000) {
        QDBusPendingCall pending = bus.asyncCall(message, timeoutMs);
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs + 500, &loop, &QEventLoop::quit);
        if (!pending.isFinished()) loop.exec();
        return pending.reply();
    }

    template <typename Condition>
    static bool waitFor(Condition condition, int timeoutMs = 5000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return true;
    }

private:
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QProcess daemon_;
    QProcess watcher_;
    QProcess tray_;
    QString address_;
    QString name_;
    int hosts_ = 0;
};

}  // namespace tolvi::test
