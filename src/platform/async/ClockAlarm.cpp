#include "platform/async/ClockAlarm.h"

#include <boost/asio/bind_cancellation_slot.hpp>

#include <utility>

namespace tidewell::platform {

namespace {

// Marks the alarm ended whenever the wait lets go of its handler: when it
// completes, and also when it is destroyed with its context unrun.
struct EndsAlarm {
    std::shared_ptr<ClockAlarm> alarm;
    bool* ended;
    EndsAlarm(std::shared_ptr<ClockAlarm> set, bool* endedFlag) : alarm(std::move(set)), ended(endedFlag) {}
    EndsAlarm(EndsAlarm&& other) noexcept : alarm(std::move(other.alarm)), ended(std::exchange(other.ended, nullptr)) {}
    EndsAlarm& operator=(EndsAlarm&&) = delete;
    ~EndsAlarm() { end(); }
    void end() {
        if (ended) *std::exchange(ended, nullptr) = true;
    }
};

}  // namespace

std::shared_ptr<ClockAlarm> ClockAlarm::set(MonotonicClock& clock, MonotonicClock::TimePoint at,
                                            const boost::asio::any_io_executor& executor, std::function<void()> ring) {
    auto alarm = std::make_shared<ClockAlarm>(at);
    auto slot = alarm->cancel_.slot();
    bool* ended = &alarm->ended_;
    clock.asyncWaitUntil(
        at, executor,
        boost::asio::bind_cancellation_slot(
            slot, [ends = EndsAlarm(alarm, ended), ring = std::move(ring)](boost::system::error_code error) mutable {
                // Ended before it rings: the ring may cancel the alarm it came from.
                ends.end();
                // A wait whose time had come has its completion queued already,
                // and a cancel no longer reaches it: the flag keeps it silent.
                if (!error && !ends.alarm->cancelled_) ring();
            }));
    return alarm;
}

void ClockAlarm::cancel() {
    cancelled_ = true;
    if (!ended_) cancel_.emit(boost::asio::cancellation_type::terminal);
}

}  // namespace tidewell::platform
