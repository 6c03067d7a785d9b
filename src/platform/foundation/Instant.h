#pragma once

#include <chrono>

namespace tidewell::platform {

// A moment in time as seconds since 1970-01-01T00:00:00Z, kept as a double so
// that backend instants with fractional milliseconds survive unchanged.
using Instant = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

inline Instant instantFromEpochMilliseconds(double milliseconds) {
    return Instant(std::chrono::duration<double>(milliseconds / 1000.0));
}

}  // namespace tidewell::platform
