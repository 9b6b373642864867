#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <memory>

#include "Core/AppLanguage.h"
#include "Core/CompletionNotifications.h"
#include "Core/DefaultsStore.h"
#include "Shared/Engine/SystemCompletionNotifications.h"
#include "tests/support/FakeNotificationServer.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;
using tolvi::SystemCompletionNotifications;
using tolvi::test::FakeNotificationServer;

namespace {

// The wall clock, moved on by hand: a jump is what a machine that slept sees.
class JumpingClock : public Clock {
public:
    Instant now() const override { return Instant::now() + offset_; }
    void jump(double seconds) { offset_ += seconds; }

private:
    double offset_ = 0;
};

// What an asynchronous call answered, kept alive for answers that come late.
template <typename T>
struct Answer {
    bool answered = false;
    int times = 0;
    T value{};
};

// Every log line, so a test can check what was written and where.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QMutexLocker lock(&mutex());
        lines().clear();
    }
    static QList<Line> taken() {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QMutexLocker lock(&mutex());
        lines().append({type, QString::fromUtf8(context.category), text});
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QList<Line>& lines() {
        static QList<Line> l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

const QString kBroken = QStringLiteral("org.freedesktop.Notifications.Error.Broken");

class SystemCompletionNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside test-desktop.sh";
        server = FakeNotificationServer::start();
        ASSERT_TRUE(server->registered()) << "another notification server holds the name";
        service = std::make_unique<SystemCompletionNotifications>(clock);
    }
    void TearDown() override {
        service.reset();
        server.reset();
        tolvi::test::languageStore().remove(AppLanguage::key);
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 5000) {
        return QTest::qWaitFor(done, ms);
    }

    CompletionNotification notification(Instant end, FocusPhase phase = FocusPhase::focus,
                                        bool startsNext = false, bool sound = true) {
        return CompletionNotification(end, phase, std::nullopt, startsNext, sound);
    }

    std::shared_ptr<Answer<std::optional<CompletionNotificationError>>> add(
        SystemCompletionNotifications& to, const CompletionNotification& n, bool wait = true) {
        auto answer = std::make_shared<Answer<std::optional<CompletionNotificationError>>>();
        to.add(n, [answer](const std::optional<CompletionNotificationError>& e) {
            answer->answered = true;
            ++answer->times;
            answer->value = e;
        });
        if (wait) {
            EXPECT_TRUE(waitFor([&] { return answer->answered; }));
        }
        return answer;
    }
    std::shared_ptr<Answer<std::optional<CompletionNotificationError>>> add(
        const CompletionNotification& n) {
        return add(*service, n);
    }

    std::shared_ptr<Answer<CompletionAuthorization>> authorization(
        SystemCompletionNotifications& of) {
        auto answer = std::make_shared<Answer<CompletionAuthorization>>();
        of.authorization([answer](CompletionAuthorization a) {
            answer->answered = true;
            ++answer->times;
            answer->value = a;
        });
        return answer;
    }

    std::shared_ptr<Answer<CompletionPermission>> permission(SystemCompletionNotifications& of) {
        auto answer = std::make_shared<Answer<CompletionPermission>>();
        of.requestAuthorization([answer](const CompletionPermission& p) {
            answer->answered = true;
            ++answer->times;
            answer->value = p;
        });
        return answer;
    }

    // Returns once every call sent before it has reached the server: the bus
    // keeps the order of one sender's messages to one receiver.
    void roundTrip(SystemCompletionNotifications* through = nullptr) {
        const auto answer = authorization(through ? *through : *service);
        ASSERT_TRUE(waitFor([&] { return answer->answered; }));
    }

    qsizetype posted() const { return server->notifications().size(); }

    JumpingClock clock;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<SystemCompletionNotifications> service;
};

}  // namespace

TEST_F(SystemCompletionNotificationsTest, NotifyCarriesTitleBodyAndHints) {
    struct Case {
        const char* name;
        FocusPhase phase;
        bool startsNext;
        bool sound;
        QStringList capabilities;
        QString language;
        QString summary;
        QString body;
        QVariantMap soundHints;
    };
    const QVariantMap named{{"sound-name", "message-new-instant"}};
    const QVariantMap suppressed{{"suppress-sound", true}};
    // clang-format off
    const Case cases[] = {
        {"focus, break starts by itself", FocusPhase::focus, true, true, {"body", "sound"}, "en",
         "Nicely done", "Focus session complete. Your break has started.", named},
        {"focus, silent", FocusPhase::focus, false, false, {"body", "sound"}, "en",
         "Nicely done", "Focus session complete. Take a break.", suppressed},
        {"break, server without sounds", FocusPhase::rest, false, true, {"body"}, "en",
         "Back to it, calmly", "Break's over. Ready for the next focus session?", {}},
        {"break, server with markup, Korean", FocusPhase::rest, false, true,
         {"body", "body-markup", "sound"}, "ko", QString::fromUtf8("차분하게 다시 시작해요"),
         QString::fromUtf8("휴식이 끝났어요. 다음 집중 세션을 시작할까요?"), named},
        {"focus, Korean, silent", FocusPhase::focus, true, false, {}, "ko",
         QString::fromUtf8("잘했어요"),
         QString::fromUtf8("집중 세션을 마쳤어요. 휴식이 시작됐어요."), suppressed},
    };
    // clang-format on
    double back = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        server = FakeNotificationServer::start(c.capabilities);
        ASSERT_TRUE(server->registered());
        tolvi::test::languageStore().setText(AppLanguage::key, c.language);
        // An end already past, withdrawn: posted at once.
        const auto n = notification(clock.now() - (back += 10), c.phase, c.startsNext, c.sound);
        ASSERT_FALSE(add(n)->value);
        service->remove({n.id()});
        ASSERT_TRUE(waitFor([&] { return posted() == 1; }));
        const auto got = server->notifications().constFirst();
        EXPECT_EQ(got.appName, "Tolvi");
        EXPECT_EQ(got.replacesId, 0u);
        EXPECT_EQ(got.summary, c.summary);
        EXPECT_EQ(got.body, c.body);
        EXPECT_TRUE(got.actions.isEmpty());
        EXPECT_EQ(got.expireTimeout, -1);
        QVariantMap hints = c.soundHints;
        hints.insert("desktop-entry", "app.tolvi.Tolvi");
        EXPECT_EQ(got.hints, hints);
    }
}

TEST_F(SystemCompletionNotificationsTest, PostsAtItsEndAndNotBefore) {
    const auto n = notification(clock.now() + 1.5);
    ASSERT_FALSE(add(n)->value);
    EXPECT_EQ(service->pendingIdentifiers(), QStringList{n.id()});
    roundTrip();
    EXPECT_EQ(posted(), 0);
    ASSERT_TRUE(waitFor([&] { return posted() == 1; }));
    EXPECT_GE(server->notifications()[0].received, n.end());
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());

    // An end already past when the request is built is posted a second later.
    const Instant added = clock.now();
    ASSERT_FALSE(add(notification(added - 30))->value);
    ASSERT_TRUE(waitFor([&] { return posted() == 2; }));
    const double after = server->notifications()[1].received - added;
    EXPECT_GE(after, 1.0);
    EXPECT_LT(after, 3.0);
}

TEST_F(SystemCompletionNotificationsTest, MachineThatSleptThroughTheEndPostsOnWaking) {
    service->setWallClockCheck(std::chrono::milliseconds(50));
    const auto n = notification(clock.now() + 1800);
    ASSERT_FALSE(add(n)->value);
    QTest::qWait(200);
    roundTrip();
    EXPECT_EQ(posted(), 0);
    // Timers stood still while suspended; the wall clock did not.
    clock.jump(1800);
    ASSERT_TRUE(waitFor([&] { return posted() == 1; }, 2000));
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
}

TEST_F(SystemCompletionNotificationsTest, WithdrawnBeforeItsEndIsNeverPosted) {
    service->setWallClockCheck(std::chrono::milliseconds(20));
    const auto early = notification(clock.now() + 60);
    ASSERT_FALSE(add(early)->value);
    service->remove({early.id(), "tolvi.timer.unknown"});
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    clock.jump(120);
    QTest::qWait(150);
    roundTrip();
    EXPECT_EQ(posted(), 0);
}

// The clock step that ends a phase withdraws its notification at about the
// moment the posting timer fires; whichever comes first, the end is marked once.
TEST_F(SystemCompletionNotificationsTest, EndIsMarkedExactlyOnceWhicheverComesFirst) {
    // Withdrawn first, when the end has come but the timer has not looked yet.
    const auto first = notification(clock.now() + 60);
    ASSERT_FALSE(add(first)->value);
    clock.jump(60);
    service->remove({first.id()});
    ASSERT_TRUE(waitFor([&] { return posted() == 1; }));
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());

    // Posted by the timer first; the withdrawal that follows changes nothing.
    service->setWallClockCheck(std::chrono::milliseconds(20));
    const auto second = notification(clock.now() + 60, FocusPhase::rest);
    ASSERT_FALSE(add(second)->value);
    clock.jump(60);
    ASSERT_TRUE(waitFor([&] { return posted() == 2; }));
    service->remove({second.id()});

    // The same phase end scheduled again (a reschedule just after the end)
    // is not posted a second time, by the timer or by the withdrawal.
    const auto again = notification(second.end(), FocusPhase::rest);
    ASSERT_FALSE(add(again)->value);
    const auto againToo = notification(first.end(), FocusPhase::focus);
    ASSERT_FALSE(add(againToo)->value);
    service->remove({againToo.id()});
    QTest::qWait(1300);  // past the one-second minimum of `again`
    roundTrip();
    EXPECT_EQ(posted(), 2);
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());

    // A different end is posted as usual.
    const auto next = notification(clock.now() - 1, FocusPhase::focus);
    ASSERT_FALSE(add(next)->value);
    service->remove({next.id()});
    ASSERT_TRUE(waitFor([&] { return posted() == 3; }));
}

TEST_F(SystemCompletionNotificationsTest, NothingIsShownWhileTheWindowIsInFront) {
    bool inFront = true;
    service->setForeground([&] { return inFront; });
    service->setWallClockCheck(std::chrono::milliseconds(20));
    const auto byTimer = notification(clock.now() + 60);
    const auto byWithdrawal = notification(clock.now() + 61);
    ASSERT_FALSE(add(byTimer)->value);
    ASSERT_FALSE(add(byWithdrawal)->value);
    clock.jump(60);
    ASSERT_TRUE(waitFor([&] { return service->pendingIdentifiers().size() == 1; }));
    clock.jump(1);
    service->remove({byWithdrawal.id()});
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    roundTrip();
    EXPECT_EQ(posted(), 0);

    inFront = false;
    const auto later = notification(clock.now() + 30);
    ASSERT_FALSE(add(later)->value);
    clock.jump(30);
    ASSERT_TRUE(waitFor([&] { return posted() == 1; }));
}

TEST_F(SystemCompletionNotificationsTest, WithdrawnWhileTheServerIsStillAnsweringIsDropped) {
    service->setWallClockCheck(std::chrono::milliseconds(20));
    server->holdReplies(true);
    const auto n = notification(clock.now() - 5);  // its end has come already
    const auto answer = add(*service, n, false);
    ASSERT_TRUE(waitFor([&] { return server->calls().contains("GetCapabilities"); }));
    service->remove({n.id()});
    server->holdReplies(false);
    EXPECT_EQ(server->releaseReplies(), 1);
    ASSERT_TRUE(waitFor([&] { return answer->answered; }));
    EXPECT_FALSE(answer->value);  // the add itself succeeded
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    clock.jump(5);
    QTest::qWait(100);
    roundTrip();
    EXPECT_EQ(posted(), 0);
}

TEST_F(SystemCompletionNotificationsTest, ServerErrorsFailTheCallsAndAreLogged) {
    LogCapture log;
    server->failWith("GetServerInformation", kBroken, "not today");
    server->failWith("GetCapabilities", kBroken, "not today");
    const auto status = authorization(*service);
    const auto asked = permission(*service);
    const auto added = add(notification(clock.now() + 60));
    ASSERT_TRUE(waitFor([&] { return status->answered && asked->answered; }));
    EXPECT_EQ(status->value, CompletionAuthorization::notDetermined);
    EXPECT_FALSE(asked->value.granted);
    const CompletionNotificationError expected{kBroken, QDBusError::Other, "not today"};
    EXPECT_EQ(asked->value.error, expected);
    EXPECT_EQ(added->value, expected);
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());

    // A server that takes the request but fails to show it: written to the log.
    server->failWith("GetCapabilities", {});
    server->failWith("Notify", kBroken, "display is off");
    const auto n = notification(clock.now() - 1);
    ASSERT_FALSE(add(n)->value);
    service->remove({n.id()});
    ASSERT_TRUE(waitFor([&] {
        for (const auto& line : LogCapture::taken()) {
            if (line.category == "completion-notifications") return true;
        }
        return false;
    }));
    QList<LogCapture::Line> lines;
    for (const auto& line : LogCapture::taken()) {
        if (line.category == "completion-notifications") lines.append(line);
    }
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].type, QtCriticalMsg);
    EXPECT_EQ(lines[0].message,
              "Completion notification unavailable: "
              "org.freedesktop.Notifications.Error.Broken 1 display is off");
}

TEST_F(SystemCompletionNotificationsTest, WithoutAServerEveryRequestFails) {
    server.reset();
    if (QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(
            SystemCompletionNotifications::serviceName)) {
        GTEST_SKIP() << "a notification server on this machine starts on demand";
    }
    const auto status = authorization(*service);
    const auto asked = permission(*service);
    const auto added = add(notification(clock.now() + 60));
    ASSERT_TRUE(waitFor([&] { return status->answered && asked->answered; }));
    EXPECT_EQ(status->value, CompletionAuthorization::notDetermined);
    EXPECT_FALSE(asked->value.granted);
    ASSERT_TRUE(asked->value.error);
    EXPECT_EQ(asked->value.error->domain, "org.freedesktop.DBus.Error.ServiceUnknown");
    ASSERT_TRUE(added->value);
    EXPECT_EQ(added->value->domain, "org.freedesktop.DBus.Error.ServiceUnknown");
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
}

TEST_F(SystemCompletionNotificationsTest, WithoutABusEveryRequestFailsLater) {
    const QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/tolvi-bus"), QStringLiteral("tolvi-test-no-bus"));
    ASSERT_FALSE(noBus.isConnected());
    SystemCompletionNotifications offline(clock, noBus);
    const auto status = authorization(offline);
    const auto asked = permission(offline);
    const auto added = add(offline, notification(clock.now() + 60), false);
    // Never answered from inside the call, so callers see one order of events.
    EXPECT_FALSE(status->answered || asked->answered || added->answered);
    ASSERT_TRUE(waitFor([&] { return status->answered && asked->answered && added->answered; }));
    EXPECT_EQ(status->value, CompletionAuthorization::notDetermined);
    ASSERT_TRUE(asked->value.error);
    EXPECT_FALSE(asked->value.error->domain.isEmpty());
    EXPECT_EQ(added->value, asked->value.error);
    EXPECT_EQ(status->times + asked->times + added->times, 3);
    EXPECT_TRUE(offline.pendingIdentifiers().isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("tolvi-test-no-bus"));
}

TEST_F(SystemCompletionNotificationsTest, AnswersAfterTheServiceIsGoneAreDropped) {
    server->holdReplies(true);
    const auto status = authorization(*service);
    const auto added = add(*service, notification(clock.now() - 1), false);
    ASSERT_TRUE(waitFor([&] { return server->calls().size() == 2; }));
    service.reset();
    server->holdReplies(false);
    EXPECT_EQ(server->releaseReplies(), 2);
    QTest::qWait(200);
    EXPECT_FALSE(status->answered);
    EXPECT_FALSE(added->answered);
    EXPECT_EQ(posted(), 0);
}

// The scheduler over the bus: accepted, counted as scheduled, and marked once
// when the phase ends and the clock step withdraws it.
TEST_F(SystemCompletionNotificationsTest, SchedulerOverTheBus) {
    std::shared_ptr<SystemCompletionNotifications> shared(std::move(service));
    CompletionNotifications scheduler(shared, &SystemCompletionNotifications::log);
    const Instant end = clock.now() + 25 * 60;
    scheduler.schedule(end, FocusPhase::focus, std::nullopt, true, true, false);
    ASSERT_TRUE(waitFor([&] { return scheduler.scheduled().has_value(); }));
    EXPECT_EQ(shared->pendingIdentifiers(), QStringList{scheduler.scheduled()->id()});
    EXPECT_FALSE(scheduler.shouldPlayLocalSound(false));

    // A reschedule replaces the request.
    scheduler.schedule(end, FocusPhase::focus, std::nullopt, false, true, false);
    ASSERT_TRUE(waitFor([&] { return scheduler.scheduled().has_value(); }));
    EXPECT_EQ(shared->pendingIdentifiers(), QStringList{scheduler.scheduled()->id()});

    // The phase ends; the clock step asks about the sound and withdraws.
    clock.jump(25 * 60);
    EXPECT_FALSE(scheduler.shouldPlayLocalSound(false));
    scheduler.cancel();
    ASSERT_TRUE(waitFor([&] { return posted() == 1; }));
    EXPECT_EQ(server->notifications()[0].body, "Focus session complete. Take a break.");
    EXPECT_TRUE(shared->pendingIdentifiers().isEmpty());

    // Paused before the end: withdrawn, nothing posted.
    scheduler.schedule(clock.now() + 300, FocusPhase::rest, std::nullopt, false, true, false);
    ASSERT_TRUE(waitFor([&] { return scheduler.scheduled().has_value(); }));
    scheduler.cancel();
    EXPECT_TRUE(shared->pendingIdentifiers().isEmpty());
    roundTrip(shared.get());
    EXPECT_EQ(posted(), 1);
}
