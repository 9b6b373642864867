#include <gtest/gtest.h>

#include "Shared/Settings/PlanChange.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;
using vorodudov::FocusPhase;
using vorodudov::FocusPlan;
using vorodudov::FocusSession;
using vorodudov::Instant;

namespace {

// A session in one of the states the settings meet.
FocusSession focusIdle() {
    return FocusSession();
}
FocusSession breakUntouched() {
    FocusSession s;
    s.configure(FocusPhase::rest);
    return s;
}
FocusSession breakRunning() {
    FocusSession s = breakUntouched();
    s.start(Instant(100));
    return s;
}
FocusSession breakPartUsed() {
    FocusSession s = breakRunning();
    s.pause(Instant(160));
    return s;
}
FocusSession focusRunning() {
    FocusSession s;
    s.start(Instant(100));
    return s;
}

}  // namespace

TEST(WithPlan, BreakLengthByStateOfTheSession) {
    struct Case {
        const char* what;
        FocusSession before;
        PlanChange change;
        FocusPlan plan;
        std::int64_t duration;
        std::int64_t remaining;
        bool newId;
        bool reschedule;
    };
    const Case cases[] = {
        // No saved plan: the defaults take the change and are saved.
        {"no plan, focus",
         focusIdle(),
         {.rest = 10, .autoBreak = {}},
         {25, 10, false},
         1500,
         1500,
         false,
         false},
        {"untouched break",
         breakUntouched(),
         {.rest = 10, .autoBreak = {}},
         {25, 10, false},
         600,
         600,
         true,
         false},
        // The automatic-break switch also makes an untouched break again: same length, new id.
        {"untouched break, auto",
         breakUntouched(),
         {.rest = {}, .autoBreak = true},
         {25, 5, true},
         300,
         300,
         true,
         false},
        {"running break",
         breakRunning(),
         {.rest = 10, .autoBreak = {}},
         {25, 10, false},
         300,
         300,
         false,
         true},
        {"part-used break",
         breakPartUsed(),
         {.rest = 10, .autoBreak = {}},
         {25, 10, false},
         300,
         240,
         false,
         false},
        {"running focus",
         focusRunning(),
         {.rest = {}, .autoBreak = true},
         {25, 5, true},
         1500,
         1500,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlanStep step = withPlan(c.before, c.change);
        EXPECT_EQ(step.session.savedPlan, std::optional<FocusPlan>(c.plan));
        EXPECT_EQ(step.session.phase, c.before.phase);
        EXPECT_EQ(step.session.duration, c.duration);
        EXPECT_EQ(step.session.remaining, c.remaining);
        EXPECT_EQ(step.session.id != c.before.id, c.newId);
        EXPECT_EQ(step.session.running(), c.before.running());
        EXPECT_EQ(step.reschedule, c.reschedule);
    }
}

TEST(WithPlan, KeepsTheOtherFieldsOfASavedPlan) {
    FocusSession s;
    s.setPlan({40, 15, true});
    const PlanStep step = withPlan(s, {.rest = 3, .autoBreak = {}});
    EXPECT_EQ(step.session.plan(), (FocusPlan{40, 3, true}));
    // Nothing else of the session moves.
    FocusSession expected = s;
    expected.setPlan({40, 3, true});
    EXPECT_EQ(step.session, expected);
}
