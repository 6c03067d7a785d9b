/*
 * Turns an optional focus session and the current instant into either a countdown text with its
 * phase or the fallback image, and formats second counts as minutes and two-digit seconds.
 */
#include "focus/MenuBarTimerDisplay.h"

#include "focus/FocusPeriodTiming.h"

#include <fmt/format.h>

#include <algorithm>

namespace tidewell {

MenuBarTimerDisplay MenuBarTimerDisplay::make(const std::optional<FocusSession>& session, platform::Instant now) {
    if (!session || !session->periodStartTime || !session->periodEndTime) return {Fallback{}};
    if (periodHasEnded(*session->periodEndTime, now)) return {Fallback{}};
    if (session->state == FocusSessionState::idle) return {Fallback{}};
    // Clamped at zero, so the shown text never goes negative.
    const std::int64_t secondsLeft = std::max<std::int64_t>(0, flooredWholeSeconds(*session->periodEndTime - now));
    const Phase phase = session->state == FocusSessionState::focus ? Phase::focus : Phase::breakSession;
    return {Timer{format(secondsLeft), phase}};
}

std::string MenuBarTimerDisplay::format(std::int64_t seconds) {
    // Rounded down, so a negative count stays well formed and never overflows.
    std::int64_t minutes = seconds / 60;
    std::int64_t remainder = seconds % 60;
    // C++ division truncates toward zero, so for -5 this starts at 0 and -5 and corrects to -1 and
    // 55, giving "-1:55".
    if (remainder < 0) {
        minutes -= 1;
        remainder += 60;
    }
    return fmt::format("{}:{:02}", minutes, remainder);
}

}  // namespace tidewell
