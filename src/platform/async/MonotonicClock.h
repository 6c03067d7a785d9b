#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

namespace tidewell::platform {

class WakeSignal;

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

    // A deadline that notifies its signal once it has come. All of a clock's
    // alarms share one timer, so a deadline moved on every event costs no
    // timer of its own. Released, the alarm is withdrawn.
    class Alarm {
    public:
        virtual ~Alarm() = default;
        // Replaces the deadline; one that has already come notifies at once.
        virtual void setDeadline(TimePoint deadline) = 0;
    };

    virtual std::unique_ptr<Alarm> makeAlarm(std::shared_ptr<WakeSignal> signal) = 0;
};

}  // namespace tidewell::platform
