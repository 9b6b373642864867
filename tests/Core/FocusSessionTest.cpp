#include <gtest/gtest.h>

#include <QRegularExpression>
#include <limits>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/FocusSession.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;

namespace {

const Instant T0(800000000.0);

FocusSession running(FocusPhase phase, std::int64_t duration, Instant ends) {
    FocusSession s;
    s.phase = phase;
    s.duration = s.remaining = duration;
    s.ends = ends;
    return s;
}

FocusSession withPlan(FocusSession s, std::int64_t focus, std::int64_t rest, bool autoBreak) {
    s.setPlan({focus, rest, autoBreak});
    return s;
}

}  // namespace

TEST(FocusSession, DefaultState) {
    const FocusSession s;
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.left(T0), 1500);
    EXPECT_EQ(s.left(Instant(-1e300)), 1500);
    EXPECT_EQ(s.plan(), (FocusPlan{25, 5, false}));
    EXPECT_EQ(s.nextPhase(), FocusPhase::rest);
    EXPECT_EQ(s.loop, "waves");
    EXPECT_EQ(s.trackID, "waves_1");
    EXPECT_DOUBLE_EQ(s.volume, 0.55);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(s.id)
                    .hasMatch())
        << s.id.toStdString();
    EXPECT_NE(FocusSession().id, s.id);
}

TEST(FocusSession, LeftCountsStartedSecondsAndClamps) {
    struct Case {
        double endsAfter;  // seconds from T0
        std::int64_t duration;
        std::int64_t expected;
    };
    for (const Case& c :
         {Case{10.2, 1500, 11}, Case{0, 1500, 0}, Case{-5, 1500, 0},
          Case{2000, 1500, 1500},  // the clock was set back
          Case{1e300, 1500, 1500}, Case{-1e300, 1500, 0}, Case{0.0001, 1500, 1}, Case{30, 0, 0}}) {
        const auto s = running(FocusPhase::focus, c.duration, T0 + c.endsAfter);
        EXPECT_EQ(s.left(T0), c.expected) << c.endsAfter;
    }
}

TEST(FocusSession, ConfigureClampsMinutesAndStartsANewRun) {
    struct Case {
        FocusPhase phase;
        std::optional<std::int64_t> minutes;
        std::optional<FocusPlan> plan;
        std::int64_t seconds;
    };
    for (const Case& c :
         {Case{FocusPhase::focus, 0, {}, 60}, Case{FocusPhase::focus, 500, {}, 7200},
          Case{FocusPhase::focus, -3, {}, 60},
          Case{FocusPhase::focus, std::numeric_limits<std::int64_t>::max(), {}, 7200},
          Case{FocusPhase::rest, {}, {}, 300},
          Case{FocusPhase::rest, {}, FocusPlan{25, 10, false}, 600},
          Case{FocusPhase::focus, {}, {}, 1500},
          Case{FocusPhase::focus, {}, FocusPlan{999, 5, false}, 7200}}) {
        FocusSession s = running(FocusPhase::rest, 42, T0);
        s.completed = 7;
        s.loop = "rain";
        s.savedPlan = c.plan;
        const QString oldID = s.id;
        s.configure(c.phase, c.minutes);
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.duration, c.seconds);
        EXPECT_EQ(s.remaining, c.seconds);
        EXPECT_FALSE(s.running());
        EXPECT_NE(s.id, oldID);
        EXPECT_EQ(s.completed, 7);
        EXPECT_EQ(s.loop, "rain");
        EXPECT_EQ(s.savedPlan, c.plan);
    }
}

TEST(FocusSession, StartAndPauseKeepTheRun) {
    FocusSession s;
    const QString id = s.id;
    s.start(T0);
    ASSERT_TRUE(s.running());
    EXPECT_EQ(*s.ends, T0 + 1500);
    s.start(T0 + 100);  // already running: nothing changes
    EXPECT_EQ(*s.ends, T0 + 1500);
    s.pause(T0 + 100.5);
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.remaining, 1400);
    EXPECT_EQ(s.duration, 1500);
    s.pause(T0 + 200);  // not running: unchanged
    EXPECT_EQ(s.remaining, 1400);
    s.start(T0 + 300);
    EXPECT_EQ(*s.ends, T0 + 1700);
    EXPECT_EQ(s.id, id);

    FocusSession zero;
    zero.remaining = 0;
    zero.start(T0);
    EXPECT_EQ(*zero.ends, T0);
    EXPECT_TRUE(zero.finish(T0));
}

TEST(FocusSession, FinishMovesToTheNextPhase) {
    struct Case {
        const char* name;
        FocusSession before;
        double at;  // seconds after the end
        bool ended;
        FocusPhase phase;
        std::int64_t duration;
        std::optional<double> endsAfter;  // seconds after the old end
        std::int64_t completed;
        std::int64_t leftAtCall;
    };
    const Instant E = T0;
    const Case cases[] = {
        {"before the end", running(FocusPhase::focus, 1500, E), -0.5, false, FocusPhase::focus,
         1500, 0.0, 0, 1},
        {"focus ends, no plan",
         running(FocusPhase::focus, 1500, E),
         0,
         true,
         FocusPhase::rest,
         300,
         {},
         1,
         300},
        {"break ends, no plan",
         running(FocusPhase::rest, 300, E),
         3,
         true,
         FocusPhase::focus,
         1500,
         {},
         0,
         1500},
        {"focus ends, auto break runs", withPlan(running(FocusPhase::focus, 1500, E), 30, 5, true),
         60, true, FocusPhase::rest, 300, 300.0, 1, 240},
        {"focus ends, auto break over in the same call",
         withPlan(running(FocusPhase::focus, 1500, E), 30, 5, true),
         400,
         true,
         FocusPhase::focus,
         1800,
         {},
         1,
         1800},
        {"auto break ending exactly at the call",
         withPlan(running(FocusPhase::focus, 1500, E), 30, 5, true),
         300,
         true,
         FocusPhase::focus,
         1800,
         {},
         1,
         1800},
        {"break ends with auto break: focus stays idle",
         withPlan(running(FocusPhase::rest, 300, E), 40, 5, true),
         1,
         true,
         FocusPhase::focus,
         2400,
         {},
         0,
         2400},
        {"plan lengths are clamped",
         withPlan(running(FocusPhase::focus, 1500, E), 25, 0, false),
         0,
         true,
         FocusPhase::rest,
         60,
         {},
         1,
         60},
        {"an end long past",
         running(FocusPhase::focus, 1500, Instant(-1e300)),
         0,
         true,
         FocusPhase::rest,
         300,
         {},
         1,
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusSession s = c.before;
        const QString id = s.id;
        const Instant at = E + c.at;
        EXPECT_EQ(s.finish(at), c.ended);
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.duration, c.duration);
        EXPECT_EQ(s.completed, c.completed);
        EXPECT_EQ(s.left(at), c.leftAtCall);
        if (c.endsAfter) {
            ASSERT_TRUE(s.ends.has_value());
            EXPECT_DOUBLE_EQ(*s.ends - E, *c.endsAfter);
        } else {
            EXPECT_FALSE(s.ends.has_value());
        }
        EXPECT_EQ(s.id != id, c.ended);
    }
}

TEST(FocusSession, AutoBreakOverWithinOneFinishRenewsTheIdTwice) {
    FocusSession s = withPlan(running(FocusPhase::focus, 1500, T0), 25, 5, true);
    FocusSession afterFocus = s;
    afterFocus.finish(T0 + 60);  // only the focus phase ended
    s.finish(T0 + 400);
    EXPECT_NE(s.id, afterFocus.id);
    EXPECT_EQ(s.completed, 1);
}

TEST(FocusSession, NotRunningNeverFinishes) {
    FocusSession s;
    const FocusSession before = s;
    EXPECT_FALSE(s.finish(T0 + 1e9));
    EXPECT_EQ(s, before);
}

TEST(FocusSession, CompletedCountNeverOverflows) {
    FocusSession s = running(FocusPhase::focus, 1500, T0);
    s.completed = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(s.finish(T0));
    EXPECT_EQ(s.completed, std::numeric_limits<std::int64_t>::max());
}

TEST(FocusSession, PauseAfterTheEndKeepsWhatFinishLeft) {
    FocusSession s = withPlan(running(FocusPhase::focus, 1500, T0), 25, 5, true);
    s.pause(T0 + 10);
    EXPECT_EQ(s.phase, FocusPhase::rest);
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.left(T0 + 10), 290);

    FocusSession plain = running(FocusPhase::focus, 1500, T0);
    plain.pause(T0 + 10);
    EXPECT_EQ(plain.phase, FocusPhase::rest);
    EXPECT_FALSE(plain.running());
    EXPECT_EQ(plain.remaining, 300);
}

TEST(FocusSession, ResetRewindsThePhase) {
    FocusSession s;
    s.configure(FocusPhase::rest, 10);
    s.start(T0);
    s.pause(T0 + 100);
    s.completed = 3;
    const QString id = s.id;
    s.reset();
    EXPECT_EQ(s.phase, FocusPhase::rest);
    EXPECT_EQ(s.duration, 600);
    EXPECT_EQ(s.remaining, 600);
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.completed, 3);
    EXPECT_NE(s.id, id);
}

TEST(FocusSession, PlanAssignmentIsSaved) {
    FocusSession s;
    EXPECT_FALSE(s.savedPlan);
    s.setPlan(FocusPlan());
    EXPECT_EQ(s.savedPlan, FocusPlan());
    EXPECT_EQ(FocusPlan().minutes(FocusPhase::rest), 5);
    EXPECT_EQ(FocusPlan().minutes(FocusPhase::focus), 25);
}

TEST(FocusPhase, RawValuesAndOrder) {
    EXPECT_EQ(FocusPhase::allCases(), (QList<FocusPhase>{FocusPhase::focus, FocusPhase::rest}));
    EXPECT_EQ(FocusPhase::fromRawValue("focus"), FocusPhase::focus);
    EXPECT_EQ(FocusPhase::fromRawValue("short"), FocusPhase::rest);
    for (const char* raw : {"rest", "break", "Focus", ""}) {
        EXPECT_FALSE(FocusPhase::fromRawValue(raw)) << raw;
    }
    EXPECT_EQ(FocusPhase(FocusPhase::rest).rawValue(), "short");
}

// ---- JSON forms ----

TEST(FocusSessionJson, WritesKeysInOrderAndOnlyPresentOptionals) {
    FocusSession s;
    s.id = "0A1B2C3D-0000-4000-8000-00000000000F";
    EXPECT_EQ(s.encode().toStdString(),
              R"({"id":"0A1B2C3D-0000-4000-8000-00000000000F","phase":"focus","duration":1500,)"
              R"("remaining":1500,"completed":0,"loop":"waves","trackID":"waves_1","volume":0.55,)"
              R"("shuffle":false})");
    s.ends = Instant(787276800.25);
    s.trackID.reset();
    s.phase = FocusPhase::rest;
    s.setPlan({30, 10, true});
    EXPECT_EQ(s.encode().toStdString(),
              R"({"id":"0A1B2C3D-0000-4000-8000-00000000000F","phase":"short","duration":1500,)"
              R"("remaining":1500,"ends":787276800.25,"completed":0,"loop":"waves","volume":0.55,)"
              R"("shuffle":false,"savedPlan":{"focus":30,"short":10,"autoBreak":true}})");
}

TEST(FocusSessionJson, RoundTripsExactly) {
    FocusSession s;
    s.ends = Instant(787276800.123456789);
    s.volume = 0.1 + 0.2;
    s.setPlan({1, 120, true});
    s.completed = std::numeric_limits<std::int64_t>::max();
    const auto back = FocusSession::decode(s.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
}

TEST(FocusSessionJson, Decoding) {
    const std::string base =
        R"("id":"X","duration":60,"remaining":30,"completed":2,"loop":"rain","volume":1,"shuffle":true)";
    struct Case {
        std::string json;
        bool decodes;
        std::function<void(const FocusSession&)> check;
    };
    const Case cases[] = {
        {"{" + base + R"(,"phase":"focus"})", true,
         [](const FocusSession& s) {
             EXPECT_EQ(s.phase, FocusPhase::focus);
             EXPECT_FALSE(s.trackID);
             EXPECT_FALSE(s.ends);
             EXPECT_FALSE(s.savedPlan);
             EXPECT_EQ(s.id, "X");
             EXPECT_DOUBLE_EQ(s.volume, 1.0);
         }},
        {"{" + base + R"(,"phase":"break"})", true,
         [](const FocusSession& s) { EXPECT_EQ(s.phase, FocusPhase::rest); }},
        {"{" + base + R"(,"phase":"short","savedPlan":{}})", true,
         [](const FocusSession& s) { EXPECT_EQ(s.savedPlan, FocusPlan()); }},
        {"{" + base + R"(,"phase":"focus","savedPlan":{"focus":null,"short":0,"autoBreak":true}})",
         true,
         [](const FocusSession& s) {
             EXPECT_EQ(s.savedPlan, (FocusPlan{25, 0, true}));
         }},
        {"{" + base + R"(,"phase":"focus","trackID":null,"ends":null,"savedPlan":null})", true,
         [](const FocusSession& s) {
             EXPECT_FALSE(s.trackID);
             EXPECT_FALSE(s.ends);
             EXPECT_FALSE(s.savedPlan);
         }},
        {"{" + base + R"(,"phase":"focus","ends":5,"trackID":"rain_2","extra":[1,{}]})", true,
         [](const FocusSession& s) {
             EXPECT_EQ(s.ends, Instant(5));
             EXPECT_EQ(s.trackID, "rain_2");
         }},
        {"{" + base + R"(,"phase":"focus","ends":1e300})", true,
         [](const FocusSession& s) { EXPECT_EQ(s.left(T0), 60); }},
        {"{" + base + R"(,"phase":"focus","ends":-1e300})", true,
         [](const FocusSession& s) { EXPECT_EQ(s.left(T0), 0); }},
        {R"({"id":"X","duration":60,"remaining":9223372036854775807,"completed":2,"loop":"rain",)"
         R"("volume":1,"shuffle":true,"phase":"focus"})",
         true,
         [](const FocusSession& s) {
             FocusSession copy = s;
             copy.start(T0);
             EXPECT_EQ(copy.left(T0), 60);
             EXPECT_FALSE(copy.finish(T0 + 1e6));
         }},
        // Failures: a missing required key, wrong types, floats where integers belong.
        {R"({"id":"X","duration":60,"remaining":30,"completed":2,"loop":"rain","shuffle":true,"phase":"focus"})",
         false, nullptr},
        {"{" + base + R"(,"phase":3})", false, nullptr},
        {"{" + base + "}", false, nullptr},
        {"{" + base + R"(,"phase":"focus","trackID":7})", false, nullptr},
        {"{" + base + R"(,"phase":"focus","savedPlan":{"focus":"25"}})", false, nullptr},
        {"{" + base + R"(,"phase":"focus","savedPlan":{"focus":25.5}})", false, nullptr},
        {"{" + base + R"(,"phase":"focus","savedPlan":[]})", false, nullptr},
        {"{" + base + R"(,"phase":"focus","ends":"soon"})", false, nullptr},
        {"{" + base + R"(,"phase":"focus","ends":1e400})", false, nullptr},
        {R"({"id":"X","duration":60.0,"remaining":30,"completed":2,"loop":"rain","volume":1,"shuffle":true,"phase":"focus"})",
         false, nullptr},
        {R"({"id":"X","duration":18446744073709551615,"remaining":30,"completed":2,"loop":"rain","volume":1,"shuffle":true,"phase":"focus"})",
         false, nullptr},
        {R"({"id":"X","duration":60,"remaining":30,"completed":2,"loop":"rain","volume":1,"shuffle":1,"phase":"focus"})",
         false, nullptr},
        {R"({"id":null,"duration":60,"remaining":30,"completed":2,"loop":"rain","volume":1,"shuffle":true,"phase":"focus"})",
         false, nullptr},
        {"[]", false, nullptr},
        {"null", false, nullptr},
        {"", false, nullptr},
        {R"({"id":"X","duration":60,)", false, nullptr},
        {"not json at all", false, nullptr},
        {std::string(100000, '['), false, nullptr},
        {"\xff\xfe{}", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 200));
        const auto s = FocusSession::decode(QByteArray::fromStdString(c.json));
        ASSERT_EQ(s.has_value(), c.decodes);
        if (s && c.check) c.check(*s);
    }
}

TEST(FocusPlanJson, WritesAllThreeKeys) {
    EXPECT_EQ(json::dump(FocusPlan().toJson()).toStdString(),
              R"({"focus":25,"short":5,"autoBreak":false})");
}

// ---- Labels follow the interface language at every call ----

TEST(FocusPhase, LabelsSwitchLanguageLive) {
    auto& store = tolvi::test::languageStore();
    store.setText(AppLanguage::key, "en");
    EXPECT_EQ(FocusPhase(FocusPhase::focus).label(), "Focus");
    EXPECT_EQ(FocusPhase(FocusPhase::rest).label(), "Break");
    store.setText(AppLanguage::key, "ko");
    EXPECT_EQ(FocusPhase(FocusPhase::focus).label(), QString::fromUtf8("집중"));
    EXPECT_EQ(FocusPhase(FocusPhase::rest).label(), QString::fromUtf8("휴식"));
    store.setText(AppLanguage::key, "en");
    EXPECT_EQ(FocusPhase(FocusPhase::rest).label(), "Break");
    store.remove(AppLanguage::key);
}
