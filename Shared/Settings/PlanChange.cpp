#include "Shared/Settings/PlanChange.h"

namespace tolvi {

PlanStep withPlan(vorodudov::FocusSession session, const PlanChange& change) {
    vorodudov::FocusPlan plan = session.plan();
    if (change.rest) plan.rest = *change.rest;
    if (change.autoBreak) plan.autoBreak = *change.autoBreak;
    session.setPlan(plan);
    const bool untouchedBreak = session.phase == vorodudov::FocusPhase::rest &&
                                !session.running() && session.remaining == session.duration;
    if (untouchedBreak) session.configure(session.phase);
    const bool reschedule = session.running();
    return {std::move(session), reschedule};
}

}  // namespace tolvi
