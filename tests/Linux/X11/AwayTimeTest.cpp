// Time behind a lock screen, a screensaver or a blanked X screen is
// unobserved, not credited to the window in front: each source is driven for
// real (logind and GNOME's screensaver played on the test's bus, the X screen
// saver of the headless server), also when it was on before Tolvi started.
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include <xcb/screensaver.h>

#include "Core/DefaultsStore.h"
#include "Linux/Platform/X11/X11Display.h"
#include "Linux/Platform/X11/X11Workspace.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "tests/Linux/X11/FakeLogind.h"
#include "tests/Linux/X11/FakeScreenSaver.h"
#include "tests/Linux/X11/TestWindowProcess.h"
#include "tests/support/FakeClock.h"

using namespace tolvi;
using tolvi::test::FakeLogind;
using tolvi::test::FakeScreenSaver;
using tolvi::test::TestWindowProcess;
using vorodudov::ActivityName;
using Event = Workspace::Event;

TEST(AwayTime, LockedOrBlankedTimeIsUnobserved) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    FakeLogind logind(QStringLiteral("logind"));
    ASSERT_TRUE(logind.own());
    FakeScreenSaver saver(QStringLiteral("gnome-screensaver"));
    ASSERT_TRUE(saver.own());
    const std::unique_ptr<X11Display> x = X11Display::open();
    ASSERT_TRUE(x) << "no X server";
    ASSERT_TRUE(xcb_get_extension_data(x->connection(), &xcb_screensaver_id)->present);
    const auto blankX = [&](bool on) {
        xcb_force_screen_saver(x->connection(),
                               on ? XCB_SCREEN_SAVER_ACTIVE : XCB_SCREEN_SAVER_RESET);
        xcb_flush(x->connection());
    };

    TestWindowProcess window({"--class", "notes,Notes", "--title", "Draft"});
    ASSERT_TRUE(window.ok());

    struct Case {
        const char* what;
        std::function<void(bool)> away;
        bool atStart;
    };
    QList<Case> cases;
    for (bool atStart : {false, true}) {
        cases << Case{"the session's lock", [&](bool on) { logind.setLocked(on); }, atStart};
        cases << Case{"GNOME's screensaver", [&](bool on) { saver.setActive(on); }, atStart};
        cases << Case{"the X screen saver", blankX, atStart};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.atStart ? ", on at start" : ""));
        if (c.atStart) c.away(true);

        // As the application builds them: the workspace, then the recorder.
        X11Workspace::Options options;
        options.system = bus;
        options.session = bus;
        options.applicationDirs = QStringList();
        options.messagesLocale = QStringLiteral("C");
        options.ownDesktopId = QString();
        X11Workspace workspace(options);
        QTemporaryDir dir;
        vorodudov::DefaultsStore store(dir.filePath("defaults"));
        tolvi::test::FakeClock clock;
        const vorodudov::Instant start = clock.now();
        ActivityRecorder recorder(clock, store, workspace, nullptr, nullptr);
        QSignalSpy events(&workspace, &Workspace::notified);
        // Until the workspace has told, and the recorder has handled it (in a
        // later turn, at the clock's time then).
        const auto waitFor = [&](Event event) {
            const bool told = QTest::qWaitFor(
                [&] {
                    for (const QList<QVariant>& e : events) {
                        if (e.at(0).value<Event>() == event) return true;
                    }
                    return false;
                },
                5000);
            QCoreApplication::processEvents();
            return told;
        };
        ASSERT_TRUE(window.activate([&] {
            const auto owner = workspace.activeOwner();
            return owner && owner->pid == window.pid();
        }));
        if (c.atStart) {
            ASSERT_TRUE(waitFor(Event::screensDidSleep));
        }

        vorodudov::FocusSession session;
        session.start(start);
        recorder.sync(session, false, true);
        const auto ticksUntil = [&](double until) {
            for (double t = clock.now() - start + 0.5; t <= until + 1e-9; t += 0.5) {
                clock.set(start + t);
                recorder.sample(session, false);
                QCoreApplication::processEvents();
            }
        };
        ticksUntil(3);
        clock.set(start + 3.5);
        if (!c.atStart) {
            c.away(true);
            ASSERT_TRUE(waitFor(Event::screensDidSleep));
        }
        ticksUntil(6.5);
        clock.set(start + 7);
        c.away(false);
        ASSERT_TRUE(waitFor(Event::screensDidWake));
        ticksUntil(9);
        recorder.sync(session, false, true);

        const auto& apps = recorder.current()->apps;
        const double seen = c.atStart ? 2 : 5.5;
        EXPECT_NEAR(apps.value("Notes"), seen, 1e-6);
        EXPECT_NEAR(apps.value(ActivityName::unobserved), 9 - seen, 1e-6);
    }
}
