#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "Linux/Platform/X11/SessionWatcher.h"

using namespace tolvi;
using Event = Workspace::Event;

namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// Plays logind on a bus connection of its own: answers GetSessionByPID and
// sends the signals the watcher listens to.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogind(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}
    ~FakeLogind() override { QDBusConnection::disconnectFromBus(bus_.name()); }

    bool own(const QString& service) {
        return bus_.registerObject("/org/freedesktop/login1", this,
                                   QDBusConnection::ExportAllSlots) &&
               bus_.registerService(service);
    }
    void send(const QString& path, const QString& interface, const QString& name,
              const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }

public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSessionPath); }

private:
    QDBusConnection bus_;
};

QVariantList activeChanged(bool active) {
    return {QStringLiteral("org.freedesktop.login1.Session"),
            QVariantMap{{QStringLiteral("Active"), active}}, QStringList()};
}

}  // namespace

TEST(SessionWatcher, TurnsTheSessionsSignalsIntoWorkspaceEvents) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus";
    FakeLogind logind(QStringLiteral("logind"));
    ASSERT_TRUE(logind.own(QStringLiteral("org.freedesktop.login1")));
    FakeLogind screensaver(QStringLiteral("screensaver"));
    ASSERT_TRUE(screensaver.own(QStringLiteral("org.freedesktop.ScreenSaver")));
    // Someone else sending the same signals is not listened to.
    FakeLogind impostor(QStringLiteral("impostor"));

    // The test's session bus stands for the system bus too.
    SessionWatcher watcher(bus, bus);
    QSignalSpy resolved(&watcher, &SessionWatcher::sessionResolved);
    ASSERT_TRUE(resolved.wait(5000));
    EXPECT_EQ(watcher.sessionPath(), kSessionPath);
    QSignalSpy events(&watcher, &SessionWatcher::notified);

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString saver = QStringLiteral("org.freedesktop.ScreenSaver");
    // Senders are not ordered among each other: each step waits for its event.
    struct Step {
        FakeLogind* from;
        QString path, interface, name;
        QVariantList arguments;
        std::optional<Event> expected;
    };
    const QList<Step> steps = {
        {&impostor, "/org/freedesktop/login1", manager, "PrepareForSleep", {true}, {}},
        {&logind, "/org/freedesktop/login1", manager, "PrepareForSleep", {true}, Event::willSleep},
        {&logind, "/org/freedesktop/login1", manager, "PrepareForSleep", {false}, Event::didWake},
        {&impostor, "/org/freedesktop/ScreenSaver", saver, "ActiveChanged", {true}, {}},
        {&screensaver,
         "/org/freedesktop/ScreenSaver",
         saver,
         "ActiveChanged",
         {true},
         Event::screensDidSleep},
        {&screensaver, "/ScreenSaver", saver, "ActiveChanged", {false}, Event::screensDidWake},
        {&impostor, kSessionPath, properties, "PropertiesChanged", activeChanged(false), {}},
        // Another session of the same user is not this one.
        {&logind,
         "/org/freedesktop/login1/session/_32",
         properties,
         "PropertiesChanged",
         activeChanged(false),
         {}},
        {&logind, kSessionPath, properties, "PropertiesChanged", activeChanged(false),
         Event::sessionDidResignActive},
        {&logind,
         kSessionPath,
         properties,
         "PropertiesChanged",
         {QStringLiteral("org.freedesktop.login1.Session"),
          QVariantMap{{QStringLiteral("IdleHint"), true}}, QStringList()},
         {}},
        {&logind, kSessionPath, properties, "PropertiesChanged", activeChanged(true),
         Event::sessionDidBecomeActive},
    };
    QList<Event> expected;
    for (const Step& s : steps) {
        s.from->send(s.path, s.interface, s.name, s.arguments);
        if (!s.expected) continue;
        expected << *s.expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return events.count() >= expected.size(); }, 5000))
            << s.name.toStdString();
    }
    QTest::qWait(200);
    QList<Event> got;
    for (const QList<QVariant>& e : events) got << e.at(0).value<Event>();
    EXPECT_EQ(got, expected);
}

TEST(SessionWatcher, WithoutLogindItStillWatchesTheScreens) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    SessionWatcher watcher(bus, bus);
    QSignalSpy resolved(&watcher, &SessionWatcher::sessionResolved);
    ASSERT_TRUE(resolved.wait(5000));
    EXPECT_TRUE(watcher.sessionPath().isEmpty());

    FakeLogind screensaver(QStringLiteral("gnome-screensaver"));
    ASSERT_TRUE(screensaver.own(QStringLiteral("org.gnome.ScreenSaver")));
    QSignalSpy events(&watcher, &SessionWatcher::notified);
    screensaver.send("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true});
    ASSERT_TRUE(events.wait(5000));
    EXPECT_EQ(events.at(0).at(0).value<Event>(), Event::screensDidSleep);
}

#include "SessionWatcherTest.moc"
