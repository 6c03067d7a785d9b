/*
 * Checks that a JSON value is a millisecond time the clock can hold, and turns such a time into a
 * clock time point; `problem` screens a value before `timePoint` converts it.
 */
#include "TimeLimits.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace tidewell::localdeployment {

std::optional<std::string> TimeLimits::problem(std::string_view field, const nlohmann::json& value) {
    if (value.is_number()) {
        const double milliseconds = value.get<double>();
        // NaN and infinities fail `isfinite`, so they get the same message as negative or too-late
        // times.
        if (std::isfinite(milliseconds) && milliseconds >= 0 && milliseconds <= latestMilliseconds) return std::nullopt;
    }
    return fmt::format("{} must be a time from 0 to {:.0f} milliseconds since 1970", field, latestMilliseconds);
}

platform::Clock::TimePoint TimeLimits::timePoint(double milliseconds) {
    return platform::Clock::TimePoint(
        std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double, std::milli>(milliseconds)));
}

}  // namespace tidewell::localdeployment
