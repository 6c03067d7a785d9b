/*
 * Picks the one action the advance gesture performs for a session at a given instant, or none.
 */
#include "focus/FocusSessionAdvanceAction.h"

#include "focus/FocusPeriodTiming.h"

namespace tidewell {

std::optional<FocusSessionAdvanceAction> FocusSessionAdvanceAction::forSession(
    const std::optional<FocusSession>& session, platform::Instant now) {
    if (!session) return std::nullopt;
    switch (session->state) {
        case FocusSessionState::idle:
            return FocusSessionAdvanceAction{StartFocus{}};
        case FocusSessionState::focus: {
            // A focus state without both instants is treated as not yet started.
            if (!session->periodStartTime || !session->periodEndTime) return FocusSessionAdvanceAction{StartFocus{}};
            if (periodHasEnded(*session->periodEndTime, now)) {
                return FocusSessionAdvanceAction{CompleteFocus{*session->periodEndTime}};
            }
            if (session->timerMode == TimerMode::countUp &&
                elapsedWholeSeconds(*session->periodStartTime, now) >= countUpCompletionSeconds) {
                return FocusSessionAdvanceAction{CompleteFocus{now}};
            }
            return std::nullopt;
        }
        case FocusSessionState::breakSession:
            if (!session->periodEndTime) return FocusSessionAdvanceAction{StartBreak{}};
            // An ended break is left for the backend to move on; a running one is ended.
            if (periodHasEnded(*session->periodEndTime, now)) return std::nullopt;
            return FocusSessionAdvanceAction{EndBreak{}};
    }
    return std::nullopt;
}

}  // namespace tidewell
