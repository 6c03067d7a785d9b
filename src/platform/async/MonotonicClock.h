#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>

namespace tidewell::platform {

// A clock that never goes backwards, with sleeping on it; injected so tests
// run on virtual time.
class MonotonicClock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    // The machine's steady clock and Asio timers.
    static MonotonicClock& system();

    virtual ~MonotonicClock() = default;

    virtual TimePoint now() const = 0;

    // Completes at or after `deadline`; cancellable.
    virtual boost::asio::awaitable<void> sleepUntil(TimePoint deadline) = 0;

    boost::asio::awaitable<void> sleepFor(Duration duration) { return sleepUntil(now() + duration); }
};

}  // namespace tidewell::platform
