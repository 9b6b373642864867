#pragma once

#include <cstdint>
#include <optional>

#include "Core/FocusSession.h"

namespace tolvi {

// An edit of the saved timer plan from the settings: a break length, the
// automatic-break switch, or both.
struct PlanChange {
    std::optional<std::int64_t> rest;
    std::optional<bool> autoBreak;
};

// What the settings do to the session for a plan edit.
struct PlanStep {
    vorodudov::FocusSession session;
    // A phase runs, so its notification must be made again.
    bool reschedule = false;
};

// The plan (saved, or the default one) takes the change and is saved. A break
// that has not started (paused at its full length) is configured again, so it
// takes its length from the new plan at once and gets a new identifier; a
// running or part-used break keeps its length, and a focus phase is never
// touched here: the next break is made from the plan when it comes.
PlanStep withPlan(vorodudov::FocusSession session, const PlanChange& change);

}  // namespace tolvi
