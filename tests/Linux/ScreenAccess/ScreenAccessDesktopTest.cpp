#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "Linux/Platform/X11/X11ScreenPermission.h"
#include "Linux/ScreenAccess/ScreenAccess.h"

using namespace tolvi;

TEST(X11ScreenPermission, GrantedOnTheXServerUnavailableInAWaylandSession) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    EXPECT_EQ(X11ScreenPermission().state(), ScreenPermission::State::granted);
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11ScreenPermission wayland;
    EXPECT_EQ(wayland.state(), ScreenPermission::State::unavailable);
    qunsetenv("WAYLAND_DISPLAY");
    // Read once: the session does not change kind under a running Tolvi.
    EXPECT_EQ(wayland.state(), ScreenPermission::State::unavailable);
    EXPECT_EQ(X11ScreenPermission().state(), ScreenPermission::State::granted);
}

// The standard relaunch gives up the names on the real session bus, so the
// new process can take them.
TEST(ScreenAccessRelaunch, StandardReleasesTheBusNames) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const QString instance = QStringLiteral("app.tolvi.TolviTest.instance%1").arg(getpid());
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.tolvitest%1").arg(getpid());
    ASSERT_TRUE(bus.registerService(instance));
    ASSERT_TRUE(bus.registerService(player));
    bool instanceReleased = false;
    const auto how = ScreenAccess::Relaunch::standard(
        [&] { instanceReleased = bus.unregisterService(instance); }, {player});
    how.releaseNames();
    EXPECT_TRUE(instanceReleased);
    EXPECT_FALSE(bus.interface()->isServiceRegistered(instance).value());
    EXPECT_FALSE(bus.interface()->isServiceRegistered(player).value());
    EXPECT_EQ(ScreenAccess::Relaunch::defaultBusNames(),
              QStringList({QStringLiteral("org.mpris.MediaPlayer2.tolvi")}));
}
