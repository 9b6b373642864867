#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <vector>

#include "Core/CompletionNotifications.h"

using namespace vorodudov;

namespace {

// A service whose answers the test hands out itself, in any order.
class FakeService : public CompletionNotificationService {
public:
    struct PendingAdd {
        CompletionNotification notification;
        AddHandler done;
    };

    void authorization(AuthorizationHandler done) override { authorizations.push_back(done); }
    void requestAuthorization(PermissionHandler done) override { permissions.push_back(done); }
    void add(const CompletionNotification& n, AddHandler done) override {
        adds.push_back({n, done});
    }
    void remove(const QStringList& ids) override { removals.push_back(ids); }

    std::vector<AuthorizationHandler> authorizations;
    std::vector<PermissionHandler> permissions;
    std::vector<PendingAdd> adds;
    std::vector<QStringList> removals;
};

const CompletionNotificationError kBroken{"org.freedesktop.DBus.Error.ServiceUnknown", 2,
                                          "The name is not activatable"};

class CompletionNotificationsTest : public ::testing::Test {
protected:
    CompletionNotificationsTest()
        : service(std::make_shared<FakeService>()),
          scheduler(std::make_unique<CompletionNotifications>(
              service, [this](const CompletionNotificationError& e) { failures.push_back(e); })) {}

    // Runs the main-thread tasks that are waiting.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    QFuture<void> schedule(Instant end, bool requestPermission = false,
                           FocusPhase phase = FocusPhase::focus) {
        auto f = scheduler->schedule(end, phase, std::nullopt, false, true, requestPermission);
        settle();
        return f;
    }

    // Schedules and answers until the add waits for the service.
    CompletionNotification scheduleUntilAdding(Instant end) {
        schedule(end);
        service->authorizations.back()(CompletionAuthorization::authorized);
        return service->adds.back().notification;
    }

    std::shared_ptr<FakeService> service;
    std::vector<CompletionNotificationError> failures;
    std::unique_ptr<CompletionNotifications> scheduler;
};

}  // namespace

TEST(CompletionNotificationTest, BuildsAFreshIdentifierAndTheFollowingPhase) {
    struct Case {
        FocusPhase phase;
        std::optional<FocusPhase> next;
        FocusPhase expected;
    };
    for (const Case& c : {Case{FocusPhase::focus, {}, FocusPhase::rest},
                          Case{FocusPhase::rest, {}, FocusPhase::focus},
                          Case{FocusPhase::focus, FocusPhase::focus, FocusPhase::focus}}) {
        const CompletionNotification n(Instant(100), c.phase, c.next, true, false);
        EXPECT_EQ(n.next(), c.expected);
        EXPECT_EQ(n.phase(), c.phase);
        EXPECT_EQ(n.end(), Instant(100));
        EXPECT_TRUE(n.startsNext());
        EXPECT_FALSE(n.sound());
    }
    const CompletionNotification a(Instant(5), FocusPhase::focus, std::nullopt, false, true);
    const CompletionNotification b(Instant(5), FocusPhase::focus, std::nullopt, false, true);
    static const QRegularExpression form(
        "^tolvi\\.timer\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(form.match(a.id()).hasMatch()) << a.id().toStdString();
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(a, b);  // same content, different identifiers
    EXPECT_EQ(a, CompletionNotification(a));
}

TEST_F(CompletionNotificationsTest, AcceptedNotificationIsScheduledUntilCancelled) {
    const auto future =
        scheduler->schedule(Instant(1000), FocusPhase::rest, std::nullopt, true, false, false);
    // The task starts as a main-thread task of its own, not inside the call.
    EXPECT_TRUE(service->authorizations.empty());
    settle();
    ASSERT_EQ(service->authorizations.size(), 1u);
    service->authorizations[0](CompletionAuthorization::authorized);
    ASSERT_EQ(service->adds.size(), 1u);
    const CompletionNotification n = service->adds[0].notification;
    EXPECT_EQ(n.end(), Instant(1000));
    EXPECT_EQ(n.phase(), FocusPhase::rest);
    EXPECT_EQ(n.next(), FocusPhase::focus);
    EXPECT_TRUE(n.startsNext());
    EXPECT_FALSE(n.sound());
    EXPECT_FALSE(scheduler->scheduled());
    EXPECT_TRUE(scheduler->shouldPlayLocalSound(false));  // still on its way

    service->adds[0].done(std::nullopt);
    EXPECT_EQ(scheduler->scheduled(), n);
    EXPECT_TRUE(future.isFinished());
    EXPECT_FALSE(scheduler->shouldPlayLocalSound(false));
    EXPECT_TRUE(scheduler->shouldPlayLocalSound(true));
    EXPECT_TRUE(service->removals.empty());

    // Wanted and scheduled are the same notification: one identifier, one call.
    scheduler->cancel();
    ASSERT_EQ(service->removals.size(), 1u);
    EXPECT_EQ(service->removals[0], QStringList{n.id()});
    EXPECT_FALSE(scheduler->scheduled());
    EXPECT_TRUE(scheduler->shouldPlayLocalSound(false));
    EXPECT_TRUE(failures.empty());

    // Nothing wanted: cancelling asks the service nothing.
    scheduler->cancel();
    EXPECT_EQ(service->removals.size(), 1u);
}

TEST_F(CompletionNotificationsTest, PermissionDecidesWhetherAnythingIsAdded) {
    struct Case {
        const char* name;
        CompletionAuthorization status;
        bool requestPermission;
        std::optional<CompletionPermission> answer;  // when a request is expected
        bool added;
    };
    const Case cases[] = {
        {"denied, not asking", CompletionAuthorization::denied, false, {}, false},
        {"denied is never asked again", CompletionAuthorization::denied, true, {}, false},
        {"undetermined, not asking", CompletionAuthorization::notDetermined, false, {}, false},
        {"asked and declined", CompletionAuthorization::notDetermined, true,
         CompletionPermission{false, {}}, false},
        {"asked and granted", CompletionAuthorization::notDetermined, true,
         CompletionPermission{true, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_shared<FakeService>();
        scheduler = std::make_unique<CompletionNotifications>(
            service, [this](const CompletionNotificationError& e) { failures.push_back(e); });
        const auto future = schedule(Instant(50), c.requestPermission);
        ASSERT_EQ(service->authorizations.size(), 1u);
        service->authorizations[0](c.status);
        ASSERT_EQ(service->permissions.size(), c.answer ? 1u : 0u);
        if (c.answer) service->permissions[0](*c.answer);
        ASSERT_EQ(service->adds.size(), c.added ? 1u : 0u);
        if (c.added) service->adds[0].done(std::nullopt);
        EXPECT_EQ(scheduler->scheduled().has_value(), c.added);
        EXPECT_EQ(scheduler->shouldPlayLocalSound(false), !c.added);
        EXPECT_TRUE(future.isFinished());
        EXPECT_TRUE(failures.empty());
    }
}

TEST_F(CompletionNotificationsTest, ReplacedNotificationNeverBecomesScheduled) {
    // Two schedules in a row: the second withdraws the first at once.
    const CompletionNotification first = scheduleUntilAdding(Instant(100));
    schedule(Instant(200));
    ASSERT_EQ(service->removals.size(), 1u);
    EXPECT_EQ(service->removals[0], QStringList{first.id()});

    // The second is accepted before the first's late answer arrives.
    service->authorizations[1](CompletionAuthorization::authorized);
    ASSERT_EQ(service->adds.size(), 2u);
    const CompletionNotification second = service->adds[1].notification;
    service->adds[1].done(std::nullopt);
    EXPECT_EQ(scheduler->scheduled(), second);

    // The first add lands late: it is withdrawn again and changes nothing.
    service->adds[0].done(std::nullopt);
    ASSERT_EQ(service->removals.size(), 2u);
    EXPECT_EQ(service->removals[1], QStringList{first.id()});
    EXPECT_EQ(scheduler->scheduled(), second);
}

TEST_F(CompletionNotificationsTest, LateAnswersOfAReplacedTaskChangeNothing) {
    // Both tasks wait for the authorization; the answers come newest first.
    schedule(Instant(100), true);
    schedule(Instant(200), true);
    service->authorizations[1](CompletionAuthorization::authorized);
    service->adds[0].done(std::nullopt);
    const CompletionNotification second = service->adds[0].notification;
    EXPECT_EQ(second.end(), Instant(200));

    // The old task now learns it may ask: it is stale, so it neither asks nor adds.
    service->authorizations[0](CompletionAuthorization::notDetermined);
    EXPECT_TRUE(service->permissions.empty());
    EXPECT_EQ(service->adds.size(), 1u);
    EXPECT_EQ(scheduler->scheduled(), second);

    // A permission answer that arrives after a later choice does not add.
    schedule(Instant(300), true);
    service->authorizations[2](CompletionAuthorization::notDetermined);
    ASSERT_EQ(service->permissions.size(), 1u);
    scheduler->cancel();  // e.g. the user paused meanwhile
    service->permissions[0](CompletionPermission{true, {}});
    EXPECT_EQ(service->adds.size(), 1u);
    EXPECT_FALSE(scheduler->scheduled());
    EXPECT_TRUE(failures.empty());
}

TEST_F(CompletionNotificationsTest, CancelWhileAddingWithdrawsTheLateArrival) {
    const CompletionNotification n = scheduleUntilAdding(Instant(100));
    scheduler->cancel();
    EXPECT_EQ(service->removals.at(0), QStringList{n.id()});
    service->adds[0].done(std::nullopt);
    ASSERT_EQ(service->removals.size(), 2u);
    EXPECT_EQ(service->removals[1], QStringList{n.id()});
    EXPECT_FALSE(scheduler->scheduled());
    EXPECT_TRUE(scheduler->shouldPlayLocalSound(false));
}

TEST_F(CompletionNotificationsTest, FailuresAreReportedOnlyWhileCurrent) {
    // A failing add of the wanted notification: reported once; it stays wanted.
    const CompletionNotification n = scheduleUntilAdding(Instant(100));
    service->adds[0].done(kBroken);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], kBroken);
    EXPECT_FALSE(scheduler->scheduled());
    EXPECT_TRUE(scheduler->shouldPlayLocalSound(false));
    scheduler->cancel();
    EXPECT_EQ(service->removals.back(), QStringList{n.id()});

    // A failing add after a cancel is dropped without a word.
    scheduleUntilAdding(Instant(200));
    scheduler->cancel();
    service->adds[1].done(kBroken);
    EXPECT_EQ(failures.size(), 1u);

    // A failing permission request: reported while current, dropped when stale.
    schedule(Instant(300), true);
    service->authorizations[2](CompletionAuthorization::notDetermined);
    service->permissions[0](CompletionPermission{false, kBroken});
    EXPECT_EQ(failures.size(), 2u);
    schedule(Instant(400), true);
    service->authorizations[3](CompletionAuthorization::notDetermined);
    schedule(Instant(500));
    service->permissions[1](CompletionPermission{false, kBroken});
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(service->adds.size(), 2u);
}

TEST_F(CompletionNotificationsTest, FailureAfterAnEarlierSuccessLeavesNothingScheduled) {
    const CompletionNotification first = scheduleUntilAdding(Instant(100));
    service->adds[0].done(std::nullopt);
    EXPECT_EQ(scheduler->scheduled(), first);
    scheduleUntilAdding(Instant(200));
    EXPECT_FALSE(scheduler->scheduled());  // the reschedule withdrew the first
    service->adds[1].done(kBroken);
    EXPECT_FALSE(scheduler->scheduled());
    EXPECT_TRUE(scheduler->shouldPlayLocalSound(false));
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(CompletionNotificationsTest, DirectPermissionCallsPassAnswersThroughUnchanged) {
    std::vector<CompletionAuthorization> statuses;
    std::vector<CompletionPermission> answers;
    scheduler->authorization([&](CompletionAuthorization s) { statuses.push_back(s); });
    scheduler->requestAuthorization([&](const CompletionPermission& p) { answers.push_back(p); });
    service->authorizations[0](CompletionAuthorization::denied);
    service->permissions[0](CompletionPermission{false, kBroken});
    EXPECT_EQ(statuses, std::vector<CompletionAuthorization>{CompletionAuthorization::denied});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, kBroken);
    EXPECT_TRUE(failures.empty());  // the caller gets the error, not the failure handler
    EXPECT_TRUE(service->adds.empty());
    EXPECT_TRUE(service->removals.empty());
}

TEST_F(CompletionNotificationsTest, AnswersAfterTheSchedulerIsGoneAreHarmless) {
    std::vector<CompletionAuthorization> statuses;
    scheduler->authorization([&](CompletionAuthorization s) { statuses.push_back(s); });
    const CompletionNotification n = scheduleUntilAdding(Instant(100));
    const auto waiting = schedule(Instant(200));
    const auto queued = scheduler->schedule(Instant(300), FocusPhase::focus, std::nullopt, false,
                                            true, false);  // never started
    scheduler.reset();
    EXPECT_TRUE(queued.isFinished());
    settle();
    service->authorizations[0](CompletionAuthorization::authorized);
    EXPECT_TRUE(statuses.empty());
    service->authorizations[2](CompletionAuthorization::authorized);
    EXPECT_TRUE(waiting.isFinished());
    // The add that lands after the scheduler is gone does not stay behind.
    const auto removalsBefore = service->removals.size();
    service->adds[0].done(std::nullopt);
    ASSERT_EQ(service->removals.size(), removalsBefore + 1);
    EXPECT_EQ(service->removals.back(), QStringList{n.id()});
    EXPECT_EQ(service->adds.size(), 1u);
    EXPECT_TRUE(failures.empty());
}
