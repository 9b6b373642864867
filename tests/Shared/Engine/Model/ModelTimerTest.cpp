#include <QElapsedTimer>
#include <QSignalSpy>

#include "tests/support/ModelFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::ModelFixture;

using ModelTimer = ModelFixture;

TEST_F(ModelTimer, StartPauseResetInEveryState) {
    auto model = makeModel();
    const QString firstID = model->session().id;

    model->start();
    EXPECT_TRUE(model->session().running());
    EXPECT_EQ(model->session().ends, clock.now() + 1500);
    EXPECT_EQ(storedSession(), model->session());

    clock.advance(100);
    model->start();  // already running: the end does not move
    EXPECT_EQ(model->session().ends, clock.now() + 1400);

    model->pause();
    EXPECT_FALSE(model->session().running());
    EXPECT_EQ(model->session().remaining, 1400);
    EXPECT_EQ(model->session().id, firstID);
    model->pause();  // paused already: nothing moves
    EXPECT_EQ(model->session().remaining, 1400);

    model->start();  // resumes the same run
    EXPECT_EQ(model->session().id, firstID);
    EXPECT_EQ(model->session().ends, clock.now() + 1400);

    model->reset();
    EXPECT_FALSE(model->session().running());
    EXPECT_EQ(model->session().remaining, 1500);
    EXPECT_NE(model->session().id, firstID);
    EXPECT_EQ(storedSession(), model->session());
    model->reset();  // an idle reset renews the run too
    EXPECT_EQ(model->session().remaining, 1500);
}

TEST_F(ModelTimer, PauseAfterTheEndMovesOnQuietly) {
    auto model = makeModel();
    model->start();
    clock.advance(1600);  // no tick in between
    model->pause();
    EXPECT_EQ(model->session().phase, FocusPhase::rest);
    EXPECT_FALSE(model->session().running());
    EXPECT_TRUE(model->notice().isEmpty());
}

TEST_F(ModelTimer, TickEndsAPhaseWithItsNotice) {
    struct Case {
        const char* name;
        std::optional<FocusPlan> plan;
        FocusPhase phase;
        const char* language;
        QString notice;
        bool runningAfter;
    };
    const Case cases[] = {
        {"focus ends", {}, FocusPhase::focus, "en", "Nicely done. Next up: Break.", false},
        {"break ends", {}, FocusPhase::rest, "en", "Nicely done. Next up: Focus.", false},
        {"automatic break starts", FocusPlan{25, 5, true}, FocusPhase::focus, "en",
         "Nicely done. Break has started.", true},
        {"focus ends, Korean",
         {},
         FocusPhase::focus,
         "ko",
         QString::fromUtf8("잘했어요. 다음은 휴식 시간이에요."),
         false},
        {"automatic break, Korean", FocusPlan{25, 5, true}, FocusPhase::focus, "ko",
         QString::fromUtf8("잘했어요. 휴식 시간이 시작됐어요."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setText(AppLanguage::key, c.language);
        auto model = makeModel();
        FocusSession s = model->session();
        s.savedPlan = c.plan;
        s.configure(c.phase);
        model->setSession(s);
        model->start();
        clock.advance(double(model->session().duration) - 0.5);
        model->tick();
        EXPECT_TRUE(model->notice().isEmpty());
        clock.advance(0.5);
        QSignalSpy session(model.get(), &TolviModel::sessionChanged);
        model->tick();
        EXPECT_EQ(model->notice(), c.notice);
        EXPECT_EQ(model->session().running(), c.runningAfter);
        EXPECT_EQ(model->session().phase,
                  c.phase == FocusPhase::focus ? FocusPhase::rest : FocusPhase::focus);
        EXPECT_EQ(storedSession(), model->session());
        EXPECT_GE(session.count(), 1);
        clock.advance(0.5);
        model->tick();  // nothing more ends
        EXPECT_EQ(model->notice(), c.notice);
    }
}

TEST_F(ModelTimer, SameNoticeTwiceTellsOnce) {
    auto model = makeModel();
    QSignalSpy notice(model.get(), &TolviModel::noticeChanged);
    for (int round = 0; round < 2; ++round) {
        model->configure(FocusPhase::focus, 1);
        model->start();
        clock.advance(60);
        model->tick();
    }
    EXPECT_EQ(model->notice(), "Nicely done. Next up: Break.");
    EXPECT_EQ(notice.count(), 1);
}

TEST_F(ModelTimer, NothingEndsWhileTheDialIsDragged) {
    auto model = makeModel();
    model->start();
    clock.advance(2000);
    model->setDialEditing(true);
    model->tick();
    EXPECT_EQ(model->now(), clock.now());
    EXPECT_EQ(model->session().phase, FocusPhase::focus);
    EXPECT_TRUE(model->session().running());
    model->setDialEditing(false);
    model->tick();
    EXPECT_EQ(model->session().phase, FocusPhase::rest);
}

TEST_F(ModelTimer, ConfigureKeepsRunningWithANewRun) {
    auto model = makeModel();
    model->start();
    const QString id = model->session().id;
    clock.advance(30);
    model->configure(FocusPhase::rest, 10);
    EXPECT_TRUE(model->session().running());
    EXPECT_EQ(model->session().ends, clock.now() + 600);
    EXPECT_NE(model->session().id, id);

    model->pause();
    model->configure(FocusPhase::focus);
    EXPECT_FALSE(model->session().running());
    EXPECT_EQ(model->session().duration, 1500);
    EXPECT_EQ(storedSession(), model->session());
}

TEST_F(ModelTimer, AdjustTimeAndTheSavedPlan) {
    struct Case {
        const char* name;
        std::function<void(TolviModel&)> prepare;
        std::int64_t seconds;
        std::int64_t duration;
        std::optional<FocusPlan> plan;
        std::optional<double> endsAfter;
    };
    const Case cases[] = {
        {"too short", [](TolviModel&) {}, 30, 60, FocusPlan{1, 5, false}, {}},
        {"too long", [](TolviModel&) {}, 10000, 7200, FocusPlan{120, 5, false}, {}},
        {"untouched focus phase", [](TolviModel&) {}, 1530, 1530, FocusPlan{25, 5, false}, {}},
        {"keeps the saved break and flag",
         [](TolviModel& m) {
             FocusSession s = m.session();
             s.setPlan({40, 10, true});
             m.setSession(s);
         },
         1800,
         1800,
         FocusPlan{30, 10, true},
         {}},
        {"paused half-way: the plan stays",
         [this](TolviModel& m) {
             m.start();
             clock.advance(600);
             m.pause();
         },
         1200,
         1200,
         std::nullopt,
         {}},
        {"running: counts the new length from now",
         [this](TolviModel& m) {
             m.start();
             clock.advance(100);
         },
         900, 900, std::nullopt, 900.0},
        {"a break never changes the plan",
         [](TolviModel& m) { m.configure(FocusPhase::rest); },
         600,
         600,
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel();
        FocusSession fresh;
        model->setSession(fresh);
        c.prepare(*model);
        model->adjustTime(c.seconds);
        EXPECT_EQ(model->session().duration, c.duration);
        EXPECT_EQ(model->session().remaining, c.duration);
        EXPECT_EQ(model->session().savedPlan, c.plan);
        if (c.endsAfter) {
            EXPECT_EQ(model->session().ends, clock.now() + *c.endsAfter);
        }
        EXPECT_EQ(storedSession(), model->session());
    }
}

TEST_F(ModelTimer, TimeTextAndProgress) {
    struct Case {
        std::int64_t duration;
        std::int64_t remaining;
        QString text;
        double progress;
    };
    for (const Case& c : {Case{1500, 1500, "25:00", 0.0}, Case{1500, 59, "00:59", 1 - 59 / 1500.0},
                          Case{7200, 7200, "120:00", 0.0}, Case{60, 0, "00:00", 1.0},
                          Case{0, 0, "00:00", 0.0},      // no length: no progress
                          Case{100, -50, "00:00", 1.0},  // damaged store
                          Case{100, 1000, "16:40", 0.0}}) {
        auto model = makeModel();
        FocusSession s;
        s.duration = c.duration;
        s.remaining = c.remaining;
        model->setSession(s);
        EXPECT_EQ(model->timeText(), c.text) << c.duration << "/" << c.remaining;
        EXPECT_DOUBLE_EQ(model->progress(), c.progress) << c.duration << "/" << c.remaining;
    }
    auto model = makeModel();
    model->start();
    clock.advance(750.2);
    model->tick();
    EXPECT_EQ(model->timeText(), "12:30");
    EXPECT_DOUBLE_EQ(model->progress(), 0.5);
}

TEST_F(ModelTimer, UrlCommands) {
    struct Case {
        QStringList addresses;
        bool running;
        bool changed;
    };
    const Case cases[] = {
        {QStringList{"tolvi://start"}, true, true},
        {QStringList{"tolvi://start/ignored/path?x=1#frag"}, true, true},
        // The host ends at whichever of a path, a query or a fragment comes first.
        {QStringList{"tolvi://start?x=1/y"}, true, true},
        {QStringList{"tolvi://start#frag/y"}, true, true},
        {QStringList{"tolvi://toggle", "tolvi://toggle"}, false, true},
        {QStringList{"tolvi://toggle"}, true, true},
        {QStringList{"tolvi://start", "tolvi://pause"}, false, true},
        {QStringList{"tolvi://start", "tolvi://reset"}, false, true},
        {QStringList{"TOLVI://start"}, false, false},
        {QStringList{"tolvi://Start"}, false, false},
        {QStringList{"tolvi://st%61rt"}, false, false},
        {QStringList{"tolvi:start"}, false, false},
        {QStringList{"tolvi:/start"}, false, false},
        {QStringList{"tolvi://"}, false, false},
        {QStringList{"other://start"}, false, false},
        {QStringList{"tolvi://start."}, false, false},
        {QStringList{" tolvi://start"}, false, false},
        {QStringList{"tolvi://startx"}, false, false},
        // A port, when there is one, is a number.
        {QStringList{"tolvi://start:8080"}, true, true},
        {QStringList{"tolvi://user@start:1/x"}, true, true},
        {QStringList{"tolvi://start:abc"}, false, false},
        {QStringList{"tolvi://start:"}, false, false},
        {QStringList{"tolvi://start:-1"}, false, false},
        {QStringList{"tolvi://start:8080x"}, false, false},
        {QStringList{""}, false, false},
        {QStringList{QString(5000, QChar('x')) + ":/\x01//start"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addresses.join(" ").left(80).toStdString());
        store->remove("native.session");
        auto model = makeModel();
        const FocusSession before = model->session();
        for (const QString& a : c.addresses) {
            clock.advance(10);
            model->handleURL(a);
        }
        EXPECT_EQ(model->session().running(), c.running);
        EXPECT_EQ(model->session() != before, c.changed);
    }
    // An address too long to be a command is refused before it is read: a
    // megabyte of it costs next to nothing, and the longest one that may be
    // a command still is one.
    {
        auto model = makeModel();
        const QString huge = "tolvi://start?" + QString(1 << 20, 'a');
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer took;
            took.start();
            model->handleURL(huge);
            EXPECT_LT(took.elapsed(), 10);
        }
        EXPECT_FALSE(model->session().running());
        model->handleURL("tolvi://start?" + QString(2048 - 13, 'a'));
        EXPECT_FALSE(model->session().running());
        model->handleURL("tolvi://start?" + QString(2048 - 14, 'a'));
        EXPECT_TRUE(model->session().running());
        model->pause();
    }
    // Random noise never does anything.
    auto model = makeModel();
    const FocusSession before = model->session();
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        QString noise;
        const int length = std::rand() % 40;
        for (int j = 0; j < length; ++j) noise += QChar(ushort(1 + std::rand() % 0x2000));
        model->handleURL(i % 2 ? "tolvi://" + noise : noise);
    }
    EXPECT_EQ(model->session(), before);
}

TEST_F(ModelTimer, RunningPhaseWritesOnlyTheSession) {
    // With recording on, the running record is written too, about once a second.
    store->setBoolean("native.recording", false);
    auto model = makeModel();
    model->handOver(record("old", 100));
    model->start();
    QStringList written;
    QObject::connect(store.get(), &DefaultsStore::changed,
                     [&](const QString& key) { written << key; });
    for (int i = 0; i < 120; ++i) {
        clock.advance(0.5);
        model->tick();
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(",").toStdString();
    model->pause();
    EXPECT_EQ(written, QStringList{"native.session"});
}

TEST_F(ModelTimer, LeftNowReadsTheClockAfresh) {
    auto model = makeModel();
    model->start();
    clock.advance(10.2);  // no step in between: `now` still stands at the start
    EXPECT_EQ(model->session().left(model->now()), 1500);
    EXPECT_EQ(model->leftNow(), 1490);  // a started second counts as a whole one
    model->pause();
    clock.advance(100);
    EXPECT_EQ(model->leftNow(), 1490);
}
