// The model's side of the end-of-phase notifications and the completion chime,
// against a notification service whose answers the test hands out itself.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <functional>

#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/AppBundle.h"
#include "tests/support/FakeAudioPlayers.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/ModelFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::FakeAudioPlayerFactory;
using tolvi::test::FakeNotificationService;

namespace {

const QString kAllow = QString::fromUtf8("Allow Tolvi's notifications in your desktop's settings.");
const QString kUnavailable = QStringLiteral(
    "System notifications are unavailable. While Tolvi is open, a sound marks the end of each "
    "session.");
const CompletionNotificationError kBroken{"org.freedesktop.DBus.Error.ServiceUnknown", 2,
                                          "The name is not activatable"};

class ModelNotifications : public tolvi::test::ModelFixture {
protected:
    // A bundle of our own, so a test can take the chime away.
    QTemporaryDir bundle;
    std::shared_ptr<FakeNotificationService> service = std::make_shared<FakeNotificationService>();
    bool withPlayers = true;

    void SetUp() override {
        ModelFixture::SetUp();
        QDir().mkpath(bundle.path() + "/assets/audio");
        QFile chime(chimePath());
        ASSERT_TRUE(chime.open(QIODevice::WriteOnly));
        chime.write("RIFF");
        AppBundle::setRoot(bundle.path());
    }
    void TearDown() override {
        AppBundle::setRoot(QString());
        ModelFixture::TearDown();
    }

    QString chimePath() const { return bundle.path() + "/assets/audio/complete.wav"; }

    std::unique_ptr<TolviModel> build() {
        return makeModel([&](TolviModel::Services& services) {
            if (!withPlayers) services.players = nullptr;
            services.notifications = service;
        });
    }

    // Runs the main-thread tasks that are waiting.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // Lets the scheduling task run and the service answer it.
    void answerSchedule(CompletionAuthorization status = CompletionAuthorization::authorized,
                        std::optional<CompletionNotificationError> addError = {}) {
        settle();
        service->answerAuthorizations(status);
        service->answerAdds(addError);
    }

    // How often a chime player was made; the fake players start unless told otherwise.
    int chimes() const {
        return int(players.localRequests.count(QUrl::fromLocalFile(chimePath())));
    }

    // A model on a fresh session, for tests that build several on one store.
    std::unique_ptr<TolviModel> buildFresh() {
        store->remove("native.session");
        return build();
    }

    void endPhase(TolviModel& model) {
        clock.set(*model.session().ends);
        model.tick();
    }
};

}  // namespace

TEST_F(ModelNotifications, TheNotificationDescribesTheRunningPhase) {
    struct Case {
        const char* name;
        FocusPhase phase;
        bool autoBreak;
        bool completionSound;
        FocusPhase next;
        bool startsNext;
    };
    const Case cases[] = {
        {"focus", FocusPhase::focus, false, true, FocusPhase::rest, false},
        {"focus with automatic breaks", FocusPhase::focus, true, true, FocusPhase::rest, true},
        {"a break never starts focus by itself", FocusPhase::rest, true, true, FocusPhase::focus,
         false},
        {"completion sound off: a silent notification", FocusPhase::focus, false, false,
         FocusPhase::rest, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setBoolean("native.completionSound", c.completionSound);
        service = std::make_shared<FakeNotificationService>();
        auto model = buildFresh();
        FocusSession s = model->session();
        s.setPlan({25, 5, c.autoBreak});
        s.configure(c.phase);
        model->setSession(s);
        model->start();
        // Asked in a task of its own, never inside the operation.
        EXPECT_TRUE(service->authorizations.empty());
        answerSchedule();
        ASSERT_EQ(service->added.size(), 1u);
        const CompletionNotification& n = service->added.front();
        EXPECT_EQ(n.end(), *model->session().ends);
        EXPECT_EQ(n.phase(), c.phase);
        EXPECT_EQ(n.next(), c.next);
        EXPECT_EQ(n.startsNext(), c.startsNext);
        EXPECT_EQ(n.sound(), c.completionSound);
        EXPECT_EQ(model->completionNotifications().scheduled(), n);
    }
}

TEST_F(ModelNotifications, NotificationsOffOrNothingRunningOnlyWithdraws) {
    store->setBoolean("native.notifications", false);
    auto model = build();
    EXPECT_FALSE(model->notificationsEnabled());
    model->start();
    model->scheduleNotification();
    settle();
    EXPECT_TRUE(service->authorizations.empty());
    EXPECT_TRUE(service->added.empty());

    store->setBoolean("native.notifications", true);
    service = std::make_shared<FakeNotificationService>();
    model.reset();
    model = buildFresh();
    model->start();
    answerSchedule();
    const QString id = service->added.at(0).id();
    model->pause();
    model->scheduleNotification();  // paused: nothing to want
    settle();
    EXPECT_EQ(service->removed, QStringList{id});
    EXPECT_TRUE(service->authorizations.empty());
    EXPECT_FALSE(model->completionNotifications().scheduled());
}

// Every change of a running phase replaces its notification; stopping it
// withdraws the notification; changes of an idle phase ask nothing.
TEST_F(ModelNotifications, TimerOperationsReplaceOrWithdrawTheNotification) {
    enum class Then { replaced, kept, none };
    auto model = build();
    const auto step = [&](const char* what, const std::function<void()>& op, Then then) {
        SCOPED_TRACE(what);
        const size_t added = service->added.size();
        const qsizetype removed = service->removed.size();
        const auto previous = model->completionNotifications().scheduled();
        op();
        answerSchedule();
        switch (then) {
            case Then::replaced:
                ASSERT_EQ(service->added.size(), added + 1);
                EXPECT_EQ(service->added.back().end(), *model->session().ends);
                EXPECT_EQ(service->added.back().phase(), model->session().phase);
                EXPECT_EQ(model->completionNotifications().scheduled(), service->added.back());
                if (previous) {
                    EXPECT_TRUE(service->removed.contains(previous->id()));
                }
                break;
            case Then::kept:
                EXPECT_EQ(service->added.size(), added);
                EXPECT_EQ(service->removed.size(), removed);
                EXPECT_EQ(model->completionNotifications().scheduled(), previous);
                break;
            case Then::none:
                EXPECT_EQ(service->added.size(), added);
                EXPECT_FALSE(model->completionNotifications().scheduled());
                if (previous) {
                    EXPECT_TRUE(service->removed.contains(previous->id()));
                }
                break;
        }
    };
    step(
        "start", [&] { model->start(); }, Then::replaced);
    step(
        "start while running", [&] { model->start(); }, Then::kept);
    clock.advance(100);
    step(
        "adjust while running", [&] { model->adjustTime(600); }, Then::replaced);
    EXPECT_EQ(service->added.back().end(), clock.now() + 600);
    step(
        "switch phase while running", [&] { model->configure(FocusPhase::rest, 10); },
        Then::replaced);
    step(
        "the same sound choice again", [&] { model->setCompletionSound(true); }, Then::replaced);
    EXPECT_EQ(store->boolean("native.completionSound"), true);
    step(
        "sound off", [&] { model->setCompletionSound(false); }, Then::replaced);
    EXPECT_FALSE(service->added.back().sound());
    EXPECT_EQ(store->boolean("native.completionSound"), false);
    step(
        "language", [&] { model->setLanguage(AppLanguage::ko); }, Then::replaced);
    step(
        "the same language", [&] { model->setLanguage(AppLanguage::ko); }, Then::kept);
    step(
        "pause", [&] { model->pause(); }, Then::none);
    step(
        "sound while paused", [&] { model->setCompletionSound(true); }, Then::none);
    step(
        "adjust while paused", [&] { model->adjustTime(900); }, Then::none);
    step(
        "switch while paused", [&] { model->configure(FocusPhase::focus); }, Then::none);
    step(
        "language while paused", [&] { model->setLanguage(AppLanguage::en); }, Then::none);
    step(
        "resume", [&] { model->start(); }, Then::replaced);
    step(
        "reset", [&] { model->reset(); }, Then::none);
}

// The chime plays when the studio window is in front or no notification is
// with the service; the pending notification is withdrawn in every case (the
// service then shows it when its time has come).
TEST_F(ModelNotifications, APhaseEndIsMarkedByTheChimeOrTheNotification) {
    struct Case {
        const char* name;
        bool inFront;
        bool completionSound;
        bool notifications;
        CompletionAuthorization status;
        std::optional<CompletionNotificationError> addError;
        int chimes;
    };
    const auto yes = CompletionAuthorization::authorized;
    const auto no = CompletionAuthorization::denied;
    const Case cases[] = {
        {"in front, scheduled", true, true, true, yes, {}, 1},
        {"behind, scheduled: the notification marks it", false, true, true, yes, {}, 0},
        {"in front, completion sound off", true, false, true, yes, {}, 0},
        {"behind, completion sound off", false, false, true, yes, {}, 0},
        {"behind, notifications off", false, true, false, yes, {}, 1},
        {"behind, notifications refused", false, true, true, no, {}, 1},
        {"behind, the add failed", false, true, true, yes, kBroken, 1},
        {"everything off", true, false, false, yes, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setBoolean("native.completionSound", c.completionSound);
        store->setBoolean("native.notifications", c.notifications);
        service = std::make_shared<FakeNotificationService>();
        players = FakeAudioPlayerFactory();
        auto model = buildFresh();
        model->activityRecorder().setForeground(c.inFront);
        model->start();
        answerSchedule(c.status, c.addError);
        endPhase(*model);
        EXPECT_EQ(chimes(), c.chimes);
        EXPECT_EQ(model->notice(), "Nicely done. Next up: Break.");
        // Whatever was handed over is withdrawn at the end, and nothing new is wanted.
        for (const auto& n : service->added) {
            EXPECT_TRUE(service->removed.contains(n.id())) << n.id().toStdString();
        }
        settle();
        EXPECT_TRUE(service->authorizations.empty());
        EXPECT_FALSE(model->completionNotifications().scheduled());
    }
}

TEST_F(ModelNotifications, AnAutomaticBreakGetsItsNotificationAndItsEndNone) {
    auto model = build();
    // The studio window is in front: each end is marked by the chime.
    model->activityRecorder().setForeground(true);
    FocusSession s = model->session();
    s.setPlan({25, 5, true});
    model->setSession(s);
    model->start();
    answerSchedule();
    const Instant focusEnd = *model->session().ends;
    endPhase(*model);
    answerSchedule();
    ASSERT_EQ(service->added.size(), 2u);
    EXPECT_EQ(service->added[1].phase(), FocusPhase::rest);
    EXPECT_EQ(service->added[1].end(), focusEnd + 300);
    EXPECT_EQ(model->completionNotifications().scheduled(), service->added[1]);

    endPhase(*model);  // the break ends; focus waits for the user
    answerSchedule();
    EXPECT_EQ(service->added.size(), 2u);
    EXPECT_TRUE(service->removed.contains(service->added[1].id()));
    EXPECT_EQ(chimes(), 2);
}

TEST_F(ModelNotifications, EachChimeReplacesTheLastPlayer) {
    const auto chimePlayers = [this] {
        QList<QPointer<tolvi::test::FakeLocalPlayer>> list;
        for (const auto& p : players.localPlayers) {
            if (p && p->url() == QUrl::fromLocalFile(chimePath())) list << p;
        }
        return list;
    };
    auto model = build();
    model->configure(FocusPhase::focus, 1);
    model->start();
    endPhase(*model);
    ASSERT_EQ(chimePlayers().size(), 1);
    QPointer<tolvi::test::FakeLocalPlayer> first = chimePlayers().constFirst();
    EXPECT_TRUE(first->playing);

    model->start();  // the break
    endPhase(*model);
    EXPECT_TRUE(first.isNull());  // stopped and dropped
    ASSERT_EQ(chimePlayers().size(), 1);
    EXPECT_TRUE(chimePlayers().constFirst()->playing);
    EXPECT_EQ(chimes(), 2);
}

// A chime whose sound server went away is dropped, not heard late once the
// server is back.
TEST_F(ModelNotifications, AChimeWithoutASoundServerIsNotHeardLate) {
    auto model = build();
    model->configure(FocusPhase::focus, 1);
    model->start();
    endPhase(*model);
    ASSERT_EQ(chimes(), 1);
    QPointer<tolvi::test::FakeLocalPlayer> chime;
    for (const auto& p : players.localPlayers) {
        if (p && p->url() == QUrl::fromLocalFile(chimePath())) chime = p;
    }
    ASSERT_TRUE(chime);
    EXPECT_TRUE(chime->playing);
    chime->setServerThere(false);
    settle();
    EXPECT_TRUE(chime.isNull());
}

TEST_F(ModelNotifications, AChimeThatCannotPlayLeavesThePhaseEndSilent) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        int asked;
    };
    const Case cases[] = {
        {"no chime in the bundle", [this] { QFile::remove(chimePath()); }, 0},
        {"no players", [this] { withPlayers = false; }, 0},
        {"no player for the file",
         [this] { players.unopenable.insert(QUrl::fromLocalFile(chimePath())); }, 1},
        {"the player cannot start", [this] { players.localStartsSucceed = false; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players = FakeAudioPlayerFactory();
        withPlayers = true;
        QFile chime(chimePath());
        ASSERT_TRUE(chime.open(QIODevice::WriteOnly));
        chime.close();
        c.breakIt();
        auto model = buildFresh();
        model->start();
        endPhase(*model);
        EXPECT_EQ(chimes(), c.asked);
        for (const auto& p : players.localPlayers) {  // no chime player kept
            EXPECT_TRUE(p.isNull() || p->url() != QUrl::fromLocalFile(chimePath()));
        }
        EXPECT_EQ(model->session().phase, FocusPhase::rest);
        EXPECT_EQ(model->notice(), "Nicely done. Next up: Break.");
    }
}

TEST_F(ModelNotifications, TheNotificationSwitch) {
    struct Case {
        const char* name;
        bool storedBefore;
        bool choice;
        std::optional<CompletionAuthorization> status;   // none: nothing is asked
        std::optional<CompletionPermission> permission;  // none: no prompt
        bool enabled;
        bool allowed;
        QString statusLine;
        bool schedules;  // a new request for the running phase
        bool scheduledAfter;
    };
    const Case cases[] = {
        {"off", true, false, {}, {}, false, false, "", false, false},
        {"on, already allowed",
         false,
         true,
         CompletionAuthorization::authorized,
         {},
         true,
         true,
         "",
         true,
         true},
        {"on, asked and granted", false, true, CompletionAuthorization::notDetermined,
         CompletionPermission{true, {}}, true, true, "", true, true},
        {"on, refused before: asked again, refused again", false, true,
         CompletionAuthorization::denied, CompletionPermission{false, {}}, false, false, kAllow,
         false, false},
        // The refusal is the system's, not the user's: the switch and its request stay.
        {"on, keeps an earlier on when refused", true, true, CompletionAuthorization::denied,
         CompletionPermission{false, {}}, true, false, kAllow, false, true},
        {"on, the request fails", false, true, CompletionAuthorization::notDetermined,
         CompletionPermission{false, kBroken}, false, false, kUnavailable, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setBoolean("native.notifications", c.storedBefore);
        service = std::make_shared<FakeNotificationService>();
        auto model = buildFresh();
        model->start();
        answerSchedule();
        const size_t addedBefore = service->added.size();
        // A status line of an earlier choice goes at once.
        model->enableSystemNotifications(true);
        settle();
        service->answerAuthorizations(CompletionAuthorization::denied);
        service->answerPermissions(CompletionPermission{false, kBroken});
        ASSERT_EQ(model->notificationStatus(), kUnavailable);
        QSignalSpy statusSpy(model.get(), &TolviModel::notificationStatusChanged);

        model->enableSystemNotifications(c.choice);
        EXPECT_TRUE(model->notificationStatus().isEmpty());
        settle();
        if (c.status) {
            ASSERT_EQ(service->answerAuthorizations(*c.status), 1);
        } else {
            EXPECT_TRUE(service->authorizations.empty());
        }
        if (c.permission) {
            ASSERT_EQ(service->answerPermissions(*c.permission), 1);
        } else {
            EXPECT_TRUE(service->permissions.empty());
        }
        answerSchedule();
        EXPECT_EQ(model->notificationsEnabled(), c.enabled);
        EXPECT_EQ(store->boolean("native.notifications"), c.enabled);
        EXPECT_EQ(model->notificationsAllowed(), c.allowed);
        EXPECT_EQ(model->notificationStatus(), c.statusLine);
        EXPECT_EQ(statusSpy.count(), c.statusLine.isEmpty() ? 1 : 2);
        EXPECT_EQ(service->added.size(), addedBefore + (c.schedules ? 1 : 0));
        EXPECT_EQ(bool(model->completionNotifications().scheduled()), c.scheduledAfter);
    }
}

TEST_F(ModelNotifications, ALateAnswerNeverOverridesALaterChoice) {
    auto model = build();
    model->start();
    settle();
    service->answerAuthorizations(CompletionAuthorization::denied);  // not allowed yet

    // On, then off before the system answered: the answer to "on" is too late.
    model->enableSystemNotifications(true);
    settle();
    model->enableSystemNotifications(false);
    service->answerAuthorizations(CompletionAuthorization::authorized);
    answerSchedule();
    EXPECT_FALSE(model->notificationsEnabled());
    EXPECT_EQ(store->boolean("native.notifications"), false);
    EXPECT_FALSE(model->notificationsAllowed());
    EXPECT_TRUE(service->added.empty());

    // The same while the permission prompt is open.
    model->enableSystemNotifications(true);
    settle();
    service->answerAuthorizations(CompletionAuthorization::notDetermined);
    model->enableSystemNotifications(false);
    service->answerPermissions(CompletionPermission{true, {}});
    answerSchedule();
    EXPECT_FALSE(model->notificationsEnabled());
    EXPECT_TRUE(service->added.empty());

    // A failure that arrives too late says nothing either.
    model->enableSystemNotifications(true);
    settle();
    service->answerAuthorizations(CompletionAuthorization::notDetermined);
    model->enableSystemNotifications(false);
    service->answerPermissions(CompletionPermission{false, kBroken});
    EXPECT_TRUE(model->notificationStatus().isEmpty());

    // The activate step's answer to a question asked before the user chose.
    model->activate();
    settle();
    model->enableSystemNotifications(false);
    service->answerAuthorizations(CompletionAuthorization::authorized);
    answerSchedule();
    EXPECT_FALSE(model->notificationsAllowed());
    EXPECT_TRUE(service->added.empty());

    // Two "on" in a row: only the second answer counts.
    model->enableSystemNotifications(true);
    model->enableSystemNotifications(true);
    settle();
    ASSERT_EQ(service->authorizations.size(), 2u);
    service->authorizations[1](CompletionAuthorization::authorized);
    service->authorizations[0](CompletionAuthorization::denied);
    service->authorizations.clear();
    EXPECT_TRUE(model->notificationsEnabled());
    EXPECT_TRUE(model->notificationsAllowed());
    EXPECT_TRUE(service->permissions.empty());
}

// A phase that was running when Tolvi last quit gets its notification back
// only from the activate step.
TEST_F(ModelNotifications, ActivateRestoresTheRunningPhasesNotification) {
    build()->start();
    clock.advance(60);
    service = std::make_shared<FakeNotificationService>();
    auto model = build();
    settle();
    EXPECT_TRUE(service->authorizations.empty());
    EXPECT_FALSE(model->notificationsAllowed());

    clock.advance(1);
    QSignalSpy allowed(model.get(), &TolviModel::notificationsAllowedChanged);
    model->activate();
    EXPECT_EQ(model->now(), clock.now());          // ticked first
    EXPECT_TRUE(service->authorizations.empty());  // the rest is a task of its own
    settle();
    ASSERT_EQ(service->answerAuthorizations(CompletionAuthorization::authorized), 1);
    EXPECT_TRUE(model->notificationsAllowed());
    EXPECT_EQ(allowed.count(), 1);
    answerSchedule();
    ASSERT_EQ(service->added.size(), 1u);
    EXPECT_EQ(service->added[0].end(), *model->session().ends);

    // Revoked meanwhile: no longer allowed, and the new request adds nothing.
    model->activate();
    settle();
    service->answerAuthorizations(CompletionAuthorization::denied);
    EXPECT_FALSE(model->notificationsAllowed());
    answerSchedule(CompletionAuthorization::denied);
    EXPECT_EQ(service->added.size(), 1u);
    EXPECT_TRUE(service->removed.contains(service->added[0].id()));
    EXPECT_FALSE(model->completionNotifications().scheduled());

    // Nothing running: only the permission is refreshed.
    model->pause();
    model->activate();
    settle();
    service->answerAuthorizations(CompletionAuthorization::authorized);
    settle();
    EXPECT_TRUE(model->notificationsAllowed());
    EXPECT_TRUE(service->authorizations.empty());
}

// A reschedule just before the end must not let the end pass unmarked nor
// marked twice: the replacement is not yet with the service, so the chime
// plays, and the replacement is withdrawn when it arrives late.
TEST_F(ModelNotifications, ARescheduleInTheLastSecondStillMarksTheEndOnce) {
    struct Case {
        const char* name;
        bool authorizedBeforeTheEnd;
    };
    for (const Case& c : {Case{"still asking", false}, Case{"being added", true}}) {
        SCOPED_TRACE(c.name);
        service = std::make_shared<FakeNotificationService>();
        players = FakeAudioPlayerFactory();
        auto model = buildFresh();
        model->activityRecorder().setForeground(false);
        model->start();
        answerSchedule();
        ASSERT_EQ(service->added.size(), 1u);
        clock.set(*model->session().ends - 0.5);
        model->tick();
        model->setCompletionSound(true);  // replaces the request
        settle();
        if (c.authorizedBeforeTheEnd)
            service->answerAuthorizations(CompletionAuthorization::authorized);
        endPhase(*model);
        EXPECT_EQ(chimes(), 1);
        answerSchedule();
        // Every request that reached the service is gone again.
        for (const auto& n : service->added) {
            EXPECT_TRUE(service->removed.contains(n.id())) << n.id().toStdString();
        }
        EXPECT_FALSE(model->completionNotifications().scheduled());
        EXPECT_EQ(chimes(), 1);
    }
}

TEST_F(ModelNotifications, WithoutAServiceTheChimeMarksEveryEnd) {
    auto built = makeModel();
    TolviModel& model = *built;
    model.start();
    for (int i = 0; i < 3; ++i) settle();
    model.enableSystemNotifications(true);
    for (int i = 0; i < 3; ++i) settle();
    EXPECT_EQ(model.notificationStatus(), kUnavailable);
    endPhase(model);
    EXPECT_EQ(chimes(), 1);
}

TEST_F(ModelNotifications, StatusLinesInKorean) {
    store->setText(AppLanguage::key, "ko");
    auto model = build();
    model->enableSystemNotifications(true);
    service->answerAuthorizations(CompletionAuthorization::denied);
    service->answerPermissions(CompletionPermission{false, {}});
    EXPECT_EQ(model->notificationStatus(),
              QString::fromUtf8("데스크톱 설정에서 Tolvi의 알림을 허용해 주세요."));
    model->enableSystemNotifications(true);
    service->answerAuthorizations(CompletionAuthorization::notDetermined);
    service->answerPermissions(CompletionPermission{false, kBroken});
    EXPECT_EQ(model->notificationStatus(),
              QString::fromUtf8("시스템 알림을 사용할 수 없어요. Tolvi가 열려 있는 동안에는 "
                                "소리로 세션이 끝났음을 알려 드려요."));
}
