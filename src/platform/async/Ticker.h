#pragma once

#include "platform/async/MonotonicClock.h"

namespace tidewell::platform {

// Ticks every `period` on a monotonic clock, the first tick due at once.
// Ticks missed while nobody was looking are skipped, not delivered in a burst.
class Ticker final {
public:
    Ticker(MonotonicClock& clock, MonotonicClock::Duration period);

    // Takes the tick when one is due.
    bool tryTick();

    // Waits for and takes the next tick.
    boost::asio::awaitable<void> tick();

    // For waitAny: completes when a tick is due, without taking it.
    boost::asio::awaitable<void> waitReady();

private:
    MonotonicClock& clock_;
    MonotonicClock::Duration period_;
    MonotonicClock::TimePoint nextTick_;
};

}  // namespace tidewell::platform
