#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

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

    // As sleepUntil, but a cancelled wait returns `operation_aborted` rather
    // than throwing: for a deadline that is cancelled far more often than it
    // comes, where a throw each time is most of the cost. Cancellation from
    // outside reaches the caller only as the result. This default unwraps
    // sleepUntil; a clock overrides it where it can wait without the throw.
    virtual boost::asio::awaitable<boost::system::error_code> waitUntil(TimePoint deadline);

    boost::asio::awaitable<void> sleepFor(Duration duration) { return sleepUntil(now() + duration); }
};

}  // namespace tidewell::platform
