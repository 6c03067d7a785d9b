/*
 * Reports wall-clock time from now() but schedules actions on the monotonic clock. Each action
 * runs on the main actor's executor, and the returned handle cancels it through a weak reference
 * to the alarm.
 */
#include "platform/async/SystemClock.h"

#include "platform/async/ClockAlarm.h"
#include "platform/async/MonotonicClock.h"

#include <memory>

namespace tidewell::platform {

Clock::TimePoint SystemClock::now() const {
    return std::chrono::system_clock::now();
}

Cancellable SystemClock::schedule(Duration delay, std::function<void()> action) {
    auto& steady = MonotonicClock::system();
    const auto now = steady.now();
    // A delay to a date too far off to add waits for ever.
    const auto at = delay > MonotonicClock::TimePoint::max() - now ? MonotonicClock::TimePoint::max() : now + delay;
    const auto alarm = ClockAlarm::set(steady, at, mainActor_.context().get_executor(), std::move(action));
    // The handle holds the alarm only weakly, so once nothing else keeps the alarm alive,
    // cancelling does nothing.
    return Cancellable{[weakAlarm = std::weak_ptr(alarm)] {
        if (const auto pending = weakAlarm.lock()) pending->cancel();
    }};
}

}  // namespace tidewell::platform
