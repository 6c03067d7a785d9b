#pragma once

#include "platform/foundation/Instant.h"

#include <chrono>
#include <cstdint>

namespace tidewell {

// A running count-up period of this many seconds or more may be finished and
// recorded.
inline constexpr std::int64_t countUpCompletionSeconds = 600;

// Floors an interval to whole seconds. Instants come from the backend as
// doubles and may be NaN, infinite or beyond any integer, so the result
// saturates at the ends of the 64-bit range and NaN floors to zero.
std::int64_t flooredWholeSeconds(std::chrono::duration<double> interval);

// An end equal to now has ended, and so has an end that compares with
// nothing (NaN), so that every reader of a period agrees.
inline bool periodHasEnded(platform::Instant periodEndTime, platform::Instant now) {
    return !(periodEndTime > now);
}

// Whole seconds since the period started; negative while the start lies ahead.
inline std::int64_t elapsedWholeSeconds(platform::Instant periodStartTime, platform::Instant now) {
    return flooredWholeSeconds(now - periodStartTime);
}

}  // namespace tidewell
