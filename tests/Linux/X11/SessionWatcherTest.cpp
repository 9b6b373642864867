#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

#include "Linux/Platform/X11/SessionWatcher.h"
#include "tests/Linux/X11/FakeLogind.h"
#include "tests/Linux/X11/FakeScreenSaver.h"

using namespace tolvi;
using Event = Workspace::Event;

namespace {

using tolvi::test::FakeLogind;
using tolvi::test::FakeScreenSaver;

const QString kSessionPath = FakeLogind::kSessionPath;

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

// Locks, screensavers and the session overlap: the user is away from the
// first of them to the last, and a state already on at start counts.
TEST(SessionWatcher, ReadsEachSourceAtStartAndFollowsTheLock) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeLogind logind(QStringLiteral("logind"), true, true);
    ASSERT_TRUE(logind.own());
    auto saver = std::make_unique<FakeScreenSaver>(QStringLiteral("gnome-screensaver"));
    ASSERT_TRUE(saver->own());

    SessionWatcher watcher(bus, bus);
    QSignalSpy events(&watcher, &SessionWatcher::notified);
    QList<Event> expected;
    const auto expect = [&](const QList<Event>& more) {
        expected << more;
        EXPECT_TRUE(QTest::qWaitFor([&] { return events.count() >= expected.size(); }, 5000));
        QTest::qWait(100);
        QList<Event> got;
        for (const QList<QVariant>& e : events) got << e.at(0).value<Event>();
        EXPECT_EQ(got, expected);
    };
    // Locked before the watcher began.
    expect({Event::screensDidSleep});
    EXPECT_TRUE(watcher.away());

    // Blanked while locked, then unlocked while blank: away all along.
    saver->setActive(true);
    QTest::qWait(200);  // two senders: one after the other
    logind.setLocked(false);
    expect({});
    saver->setActive(false);
    expect({Event::screensDidWake});
    EXPECT_FALSE(watcher.away());

    // Locked, then switched away; the session comes back last.
    logind.setLocked(true);
    logind.setActive(false);
    logind.setLocked(false);
    logind.setActive(true);
    expect({Event::screensDidSleep, Event::sessionDidBecomeActive});

    // A screensaver that leaves the bus while on blanks nothing any more.
    saver->setActive(true);
    expect({Event::screensDidSleep});
    saver.reset();
    expect({Event::screensDidWake});
}
