#pragma once

#include "platform/reactive/Cancellable.h"

#include <chrono>
#include <functional>

namespace tidewell::platform {

// The main actor's source of time: the wall-clock instant, and actions that run
// on the main actor once a delay has passed. Tests use `ManualClock` to drive
// timers on virtual time.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;

    // Runs `action` once after `delay`; destroying or cancelling the token first stops it.
    virtual Cancellable schedule(Duration delay, std::function<void()> action) = 0;
};

}  // namespace tidewell::platform
