#pragma once

#include "platform/async/Clock.h"
#include "platform/ui/View.h"

#include <chrono>
#include <functional>

namespace tidewell::platform::ui {

// Rebuilds its content at every `interval` from `start`, on the host's clock,
// handing it the date of the latest tick. Once `settled` holds for a tick's
// date, later ticks would draw the same content, so none is asked for until
// something else builds the view again.
struct TimelineView : View {
    TimelineView(Clock::TimePoint start, Clock::Duration interval, std::function<View(Clock::TimePoint date)> content,
                 std::function<bool(Clock::TimePoint date)> settled = {});
};

}  // namespace tidewell::platform::ui
