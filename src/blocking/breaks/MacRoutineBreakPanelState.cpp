/*
 * Decides what the routine-break panel shows from the stored break, the end of the cooldown, the
 * blocking snapshot and the focus session. The checks run in priority order. A blocking focus
 * session overrides everything, then a break still running, then the cooldown. Only then does it
 * look at the routines active now.
 */
#include "blocking/breaks/MacRoutineBreakPanelState.h"

#include "blocking/policy/ActiveBlockingPolicy.h"

#include <set>

namespace tidewell {

std::string routineDisplayTitle(const ScheduledWebsiteBlockingSession& routine) {
    if (routine.type == ScheduledWebsiteBlockingSessionType::restRoutine) return "Rest Routine";
    if (routine.type == ScheduledWebsiteBlockingSessionType::workdayRoutine) return "Workday Routine";
    if (routine.type == ScheduledWebsiteBlockingSessionType::permanentRoutine) return "Permanent Routine";
    return routine.name;
}

// The set drops duplicate titles and sorts by byte comparison; for example, two active rest
// routines give "Rest Routine" once.
std::vector<std::string> activeRoutineTitles(const WebsiteBlockingSnapshot& snapshot, platform::Instant now) {
    std::set<std::string> titles;
    for (const auto& routine : snapshot.scheduledSessions) {
        if (isScheduledSessionActive(now, snapshot.timezone, routine)) titles.insert(routineDisplayTitle(routine));
    }
    return {titles.begin(), titles.end()};
}

MacRoutineBreakPanelState macRoutineBreakPanelState(const std::optional<MacRoutineBreak>& activeBreak,
                                                    const std::optional<platform::Instant>& nextEligibleAt,
                                                    const WebsiteBlockingSnapshot& snapshot,
                                                    const std::optional<FocusSession>& focusSession,
                                                    platform::Instant now) {
    using State = MacRoutineBreakPanelState;
    if (focusSession && isFocusSessionBlocking(*focusSession, now)) return {State::UnavailableDuringDeepWork{}};
    // A stored break whose end is at or before now falls through, as does a cooldown ending
    // exactly now.
    if (activeBreak && activeBreak->endsAtEpochMs > epochMilliseconds(now)) return {State::Active{*activeBreak}};
    if (nextEligibleAt && *nextEligibleAt > now) return {State::Cooldown{*nextEligibleAt}};
    auto titles = activeRoutineTitles(snapshot, now);
    // With no active routine there is nothing to pause, so the panel is hidden.
    if (titles.empty()) return {State::Hidden{}};
    return {State::Eligible{std::move(titles)}};
}

}  // namespace tidewell
