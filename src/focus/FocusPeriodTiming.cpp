#include "focus/FocusPeriodTiming.h"

#include <cmath>
#include <limits>

namespace tidewell {

std::int64_t flooredWholeSeconds(std::chrono::duration<double> interval) {
    const double seconds = interval.count();
    if (std::isnan(seconds)) return 0;
    const double floored = std::floor(seconds);
    // 2^63 is exact as a double; every double below it and from -2^63 up fits.
    constexpr double twoToThe63 = 9223372036854775808.0;
    if (floored >= twoToThe63) return std::numeric_limits<std::int64_t>::max();
    if (floored < -twoToThe63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(floored);
}

}  // namespace tidewell
