#pragma once

#include "platform/async/Clock.h"

#include <chrono>

namespace tidewell::localdeployment {

// Nine in the morning of the day the demo's tests play out on.
inline const platform::Clock::TimePoint demoDayStart =
    std::chrono::sys_days{std::chrono::December / 14 / 2026} + std::chrono::hours(9);

}  // namespace tidewell::localdeployment
