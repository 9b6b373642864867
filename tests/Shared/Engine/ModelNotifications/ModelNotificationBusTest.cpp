// The model with the real notification service, talking over the session bus
// to a notification server of the test's own: every phase end is marked
// exactly once, by the chime or by a notification.
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/AppBundle.h"
#include "Shared/Engine/SystemCompletionNotifications.h"
#include "tests/support/FakeAudioPlayers.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/ModelFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::FakeAudioPlayerFactory;
using tolvi::test::FakeNotificationServer;

namespace {

class ModelNotificationBus : public tolvi::test::ModelFixture {
protected:
    QTemporaryDir bundle;
    std::unique_ptr<FakeNotificationServer> server;
    std::shared_ptr<SystemCompletionNotifications> service;
    std::unique_ptr<TolviModel> model;

    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside test-desktop.sh";
        server = FakeNotificationServer::start();
        ASSERT_TRUE(server->registered()) << "another notification server holds the name";
        QDir().mkpath(bundle.path() + "/assets/audio");
        QFile chime(bundle.path() + "/assets/audio/complete.wav");
        ASSERT_TRUE(chime.open(QIODevice::WriteOnly));
        AppBundle::setRoot(bundle.path());
        rebuild();
    }
    void TearDown() override {
        model.reset();
        service.reset();
        server.reset();
        AppBundle::setRoot(QString());
        ModelFixture::TearDown();
    }

    // The model on the real service, wired as the application wires it; a
    // new launch on the same store unless `freshSession`.
    void rebuild(bool freshSession = true) {
        model.reset();
        service = std::make_shared<SystemCompletionNotifications>(clock);
        // The fake clock does not move by itself: look at it often.
        service->setWallClockCheck(std::chrono::milliseconds(20));
        if (freshSession) store->remove("native.session");
        model =
            makeModel([&](TolviModel::Services& services) { services.notifications = service; });
        service->setForeground([m = model.get()] { return m->activityRecorder().foreground(); });
        players = FakeAudioPlayerFactory();
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 5000) {
        return QTest::qWaitFor(done, ms);
    }
    bool scheduled() const { return bool(model->completionNotifications().scheduled()); }
    // A round trip to the server, so everything sent before has arrived.
    void roundTrip() {
        bool answered = false;
        service->authorization([&](CompletionAuthorization) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered; }));
    }
    qsizetype posted() const { return server->notifications().size(); }
    int chimes() const {
        return int(players.localRequests.count(
            QUrl::fromLocalFile(bundle.path() + "/assets/audio/complete.wav")));
    }
};

}  // namespace

TEST_F(ModelNotificationBus, APhaseEndIsMarkedOnceWhereverTheWindowIs) {
    struct Case {
        const char* name;
        bool inFront;
        bool completionSound;
        bool timerFirst;  // the service's own timer reaches the end before the clock step
        int chimes;
        int notifications;
    };
    const Case cases[] = {
        {"in front", true, true, false, 1, 0},
        {"in front, the service's timer first", true, true, true, 1, 0},
        {"behind", false, true, false, 0, 1},
        {"behind, the service's timer first", false, true, true, 0, 1},
        {"in front, sound off", true, false, false, 0, 0},
        {"behind, sound off: a silent notification", false, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server = FakeNotificationServer::start();
        ASSERT_TRUE(server->registered());
        store->setBoolean("native.completionSound", c.completionSound);
        rebuild();
        model->activityRecorder().setForeground(c.inFront);
        model->start();
        ASSERT_TRUE(waitFor([&] { return scheduled(); }));
        clock.set(*model->session().ends);
        if (c.timerFirst) {
            QTest::qWait(100);
            roundTrip();
        }
        model->tick();
        if (c.notifications > 0) {
            ASSERT_TRUE(waitFor([&] { return posted() == c.notifications; }));
        }
        QTest::qWait(100);
        roundTrip();
        EXPECT_EQ(posted(), c.notifications);
        EXPECT_EQ(chimes(), c.chimes);
        EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
        if (posted() == 1) {
            const auto hints = server->notifications().constFirst().hints;
            EXPECT_EQ(hints.value("suppress-sound").toBool(), !c.completionSound);
        }
    }
}

// The user changes the sound choice half a second before the end, which
// replaces the pending notification. Whether the replacement reaches the
// server before the end or not, the end is marked once.
TEST_F(ModelNotificationBus, ARescheduleInTheLastSecondStillMarksTheEndOnce) {
    struct Case {
        const char* name;
        bool serverAnswersInTime;
        int chimes;
        int notifications;
    };
    const Case cases[] = {
        {"the replacement is accepted in time", true, 0, 1},
        {"the replacement is still on its way", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server = FakeNotificationServer::start();
        ASSERT_TRUE(server->registered());
        rebuild();
        model->activityRecorder().setForeground(false);
        model->start();
        ASSERT_TRUE(waitFor([&] { return scheduled(); }));
        const QString first = model->completionNotifications().scheduled()->id();
        clock.set(*model->session().ends - 0.5);
        model->tick();

        const qsizetype callsBefore = server->calls().size();
        if (!c.serverAnswersInTime) server->holdReplies(true);
        model->setCompletionSound(true);
        if (c.serverAnswersInTime) {
            ASSERT_TRUE(waitFor([&] { return scheduled(); }));
            EXPECT_NE(model->completionNotifications().scheduled()->id(), first);
        } else {
            ASSERT_TRUE(waitFor([&] { return server->calls().size() > callsBefore; }));
        }
        clock.set(*model->session().ends);
        model->tick();
        server->holdReplies(false);
        server->releaseReplies();

        if (c.notifications > 0) {
            ASSERT_TRUE(waitFor([&] { return posted() == c.notifications; }));
        }
        QTest::qWait(1200);  // past the one-second minimum of a late request
        roundTrip();
        EXPECT_EQ(posted(), c.notifications);
        EXPECT_EQ(chimes(), c.chimes);
        EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    }
}

// A phase that was running when Tolvi quit gets its notification back from
// the activate step, and only from there.
TEST_F(ModelNotificationBus, ActivateBringsARunningPhasesNotificationBack) {
    model->start();
    rebuild(false);
    ASSERT_TRUE(model->session().running());
    QTest::qWait(100);
    roundTrip();
    EXPECT_FALSE(scheduled());
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    EXPECT_FALSE(model->notificationsAllowed());

    model->activate();
    ASSERT_TRUE(waitFor([&] { return scheduled(); }));
    EXPECT_TRUE(model->notificationsAllowed());
    EXPECT_EQ(service->pendingIdentifiers(),
              QStringList{model->completionNotifications().scheduled()->id()});

    // The server went away: the next activate finds notifications not allowed.
    server.reset();
    model->activate();
    ASSERT_TRUE(waitFor([&] { return !model->notificationsAllowed(); }));
}

// A phase end is never silent: when the desktop cannot mark it audibly, the
// chime does, with the notification or in its place.
TEST_F(ModelNotificationBus, APhaseEndTheDesktopCannotSoundGetsTheChime) {
    struct Case {
        const char* name;
        QStringList capabilities;
        std::function<void(FakeNotificationServer&)> atTheEnd;
        bool serverLeaves;
        int notifications;  // as the server saw them
    };
    const Case cases[] = {
        {"a server that plays no sound", {"body"}, {}, false, 1},
        {"a server that left before the end", {"body", "sound"}, {}, true, 0},
        {"a server that answers the post with an error",
         {"body", "sound"},
         [](FakeNotificationServer& s) {
             s.failWith("Notify", "org.freedesktop.DBus.Error.Failed", "no room");
         },
         false,
         1},
        {"a server that never answers the post",
         {"body", "sound"},
         [](FakeNotificationServer& s) { s.holdReplies(true); },
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server = FakeNotificationServer::start(c.capabilities);
        ASSERT_TRUE(server->registered());
        rebuild();
        service->setCallTimeout(std::chrono::milliseconds(400));
        model->start();
        ASSERT_TRUE(waitFor([&] { return scheduled(); }));
        if (c.atTheEnd) c.atTheEnd(*server);
        if (c.serverLeaves) server.reset();
        clock.set(*model->session().ends);
        model->tick();
        EXPECT_TRUE(waitFor([&] { return chimes() == 1; }));
        if (server) {
            EXPECT_TRUE(waitFor([&] { return posted() == c.notifications; }));
            server->holdReplies(false);
            server->releaseReplies();
        }
        QTest::qWait(600);  // past the post's timeout: the end is marked once
        EXPECT_EQ(chimes(), 1);
        if (server) {
            EXPECT_EQ(posted(), c.notifications);
        }
    }
}

// A server that never answers is found out after one wait, not two: the
// permission request that follows a failed question does not ask again.
TEST_F(ModelNotificationBus, AServerThatNeverAnswersIsReportedAfterOneTimeout) {
    service->setCallTimeout(std::chrono::milliseconds(400));
    server->holdReplies(true);
    model->enableSystemNotifications(true);
    ASSERT_TRUE(waitFor([&] { return !model->notificationStatus().isEmpty(); }));
    EXPECT_EQ(model->notificationStatus(),
              "System notifications are unavailable. While Tolvi is open, a sound marks the end "
              "of each session.");
    EXPECT_EQ(server->calls(), QStringList{"GetServerInformation"});
    EXPECT_FALSE(model->notificationsAllowed());
    server->holdReplies(false);
    server->releaseReplies();
}

// Another server takes the name before the phase ends, or the server stops
// answering: what it can do is asked again, and at the end Tolvi does not
// wait for an answer. The chime is played in the very clock step that ends
// the phase, and the notification still goes out, without a sound of its own.
TEST_F(ModelNotificationBus, AServerReplacedOrSilentBeforeTheEndStillGetsTheChime) {
    struct Case {
        const char* name;
        // The second server's capabilities; none: the first one stays.
        std::optional<QStringList> replacement;
        bool answers;
        QVariantMap soundHints;
    };
    const QVariantMap suppressed{{"suppress-sound", true}};
    const Case cases[] = {
        {"replaced by a server without sound", QStringList{"body"}, true, {}},
        {"replaced by a server that never answers", QStringList{"body", "sound"}, false,
         suppressed},
        {"the same server stops answering", std::nullopt, false, suppressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server = FakeNotificationServer::start({"body", "sound"});
        ASSERT_TRUE(server->registered());
        rebuild();
        model->activityRecorder().setForeground(false);
        model->start();
        ASSERT_TRUE(waitFor([&] { return scheduled(); }));
        const qsizetype asked = server->calls().count("GetCapabilities");
        if (c.replacement) {
            server.reset();
            server = FakeNotificationServer::start(*c.replacement, c.answers);
            ASSERT_TRUE(server->registered());
            // The new server is asked at once.
            ASSERT_TRUE(waitFor([&] { return server->calls().contains("GetCapabilities"); }));
            if (c.answers) roundTrip();
        } else {
            server->holdReplies(true);
            // Two seconds before the end the server is asked again.
            clock.set(*model->session().ends - 1.5);
            ASSERT_TRUE(waitFor([&] { return server->calls().count("GetCapabilities") > asked; }));
        }
        clock.set(*model->session().ends);
        model->tick();
        EXPECT_EQ(chimes(), 1);
        ASSERT_TRUE(waitFor([&] { return posted() == 1; }));
        QVariantMap hints = c.soundHints;
        hints.insert("desktop-entry", "app.tolvi.Tolvi");
        EXPECT_EQ(server->notifications().constFirst().hints, hints);
        server->holdReplies(false);
        server->releaseReplies();
        QTest::qWait(100);
        roundTrip();
        EXPECT_EQ(chimes(), 1);
        EXPECT_EQ(posted(), 1);
    }
}

// A server waiting in the bus's queue for the name takes it before the end:
// it is asked what it can do the moment it does, and the notification goes
// to it at the end, with its sound, and no chime.
TEST_F(ModelNotificationBus, AQueuedServerThatTakesTheNameIsAskedAtOnceAndPostedAtTheEnd) {
    model->activityRecorder().setForeground(false);
    model->start();
    ASSERT_TRUE(waitFor([&] { return scheduled(); }));
    auto waiting = FakeNotificationServer::start({"body", "sound"}, true, true);
    ASSERT_TRUE(waiting->registered());
    roundTrip();
    EXPECT_FALSE(waiting->calls().contains("GetCapabilities"));

    clock.set(*model->session().ends - 7.8);
    model->tick();
    QElapsedTimer took;
    took.start();
    server.reset();  // the name goes to the server in the queue
    ASSERT_TRUE(waitFor([&] { return waiting->calls().contains("GetCapabilities"); }));
    EXPECT_LT(took.elapsed(), 500);
    roundTrip();

    clock.set(*model->session().ends);
    took.restart();
    model->tick();
    ASSERT_TRUE(waitFor([&] { return waiting->notifications().size() == 1; }));
    EXPECT_LT(took.elapsed(), 500);
    EXPECT_EQ(chimes(), 0);
    EXPECT_EQ(waiting->notifications().constFirst().hints.value("sound-name").toString(),
              SystemCompletionNotifications::soundName);
    waiting.reset();
}
