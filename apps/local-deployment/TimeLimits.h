#pragma once

#include "platform/async/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// The times the demo account keeps (a period's start and end, in milliseconds
// since 1970) are ones it can set its period timer for. A later one would
// overflow on its way to the clock and land in the past, where the timer
// would wake at once, find nothing to move on, and be set again, for ever.
struct TimeLimits final {
    // The last whole millisecond that the clock's time points hold (April 2262).
    static constexpr double latestMilliseconds = static_cast<double>(
        std::chrono::floor<std::chrono::milliseconds>(platform::Clock::TimePoint::max()).time_since_epoch().count());

    // Why `value`, at `field` ("\"periodEndTime\""), is no time the account
    // can keep, if it is not: not a number, not finite, before 1970 or after
    // `latestMilliseconds`.
    static std::optional<std::string> problem(std::string_view field, const nlohmann::json& value);

    // The moment of a time the account keeps, rounded up to the millisecond,
    // so that a timer set for it never wakes before it.
    static platform::Clock::TimePoint timePoint(double milliseconds);
};

}  // namespace tidewell::localdeployment
