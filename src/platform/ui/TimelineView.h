#pragma once

#include "platform/async/Clock.h"
#include "platform/ui/View.h"

#include <chrono>
#include <functional>

namespace tidewell::platform::ui {

// Rebuilds its content at every `interval` from `start`, on the host's clock,
// handing it the date of the latest tick.
struct TimelineView : View {
    TimelineView(Clock::TimePoint start, Clock::Duration interval, std::function<View(Clock::TimePoint date)> content);
};

}  // namespace tidewell::platform::ui
