/*
 * Maps a session and the current instant onto the controls the focus tab offers. The checks run in
 * the same order as FocusSessionAdvanceAction::forSession, with a cancel window added at the start
 * of a focus period.
 */
#include "focus/FocusSessionControlsState.h"

#include "focus/FocusPeriodTiming.h"

namespace tidewell {

namespace {

// Elapsed seconds up to this (and any negative elapsed) still allow a cancel.
constexpr std::int64_t lastCancelSecond = 9;

}  // namespace

FocusSessionControlsState FocusSessionControlsState::forSession(const std::optional<FocusSession>& session,
                                                                platform::Instant now) {
    if (!session) return {Unavailable{}};
    switch (session->state) {
        case FocusSessionState::idle:
            return {Start{}};
        case FocusSessionState::focus: {
            if (!session->periodStartTime || !session->periodEndTime) return {Start{}};
            // An ended period shows the waiting state rather than an action.
            if (periodHasEnded(*session->periodEndTime, now)) return {WaitingForConvex{}};
            const std::int64_t elapsed = elapsedWholeSeconds(*session->periodStartTime, now);
            // Cancel takes precedence over finishing: at 0 to 9 elapsed seconds, or a negative
            // count while the start lies ahead, even a count-up period offers Cancel; at 10
            // seconds it switches to Stop focusing.
            if (elapsed <= lastCancelSecond) return {FocusRunning{FocusAction::cancel}};
            if (session->timerMode == TimerMode::countUp && elapsed >= countUpCompletionSeconds) {
                return {FocusRunning{FocusAction::doneFocusing}};
            }
            return {FocusRunning{FocusAction::stopFocusing}};
        }
        case FocusSessionState::breakSession:
            if (!session->periodEndTime) return {BreakOffered{}};
            if (periodHasEnded(*session->periodEndTime, now)) return {WaitingForConvex{}};
            return {BreakRunning{}};
    }
    return {Unavailable{}};
}

std::string_view rawValue(FocusSessionControlsAlert alert) {
    switch (alert) {
        case FocusSessionControlsAlert::stopConfirm:
            return "stopConfirm";
    }
    return {};
}

}  // namespace tidewell
