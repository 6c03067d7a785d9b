#pragma once

#include "platform/async/MonotonicClock.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <functional>
#include <memory>

namespace tidewell::platform {

// One wait on a clock that runs an action when its time comes, unless it is
// cancelled first. A cancelled alarm never rings, also when its time had come
// and only its ring was still to run. Cancelling is safe at any time on the
// alarm's executor, also once the wait has ended or was destroyed with its
// context (the wait's cancellation slot may refer to a timer that is gone).
class ClockAlarm final {
public:
    // Sets an alarm for `at` whose `ring` runs on `executor` when it comes.
    static std::shared_ptr<ClockAlarm> set(MonotonicClock& clock, MonotonicClock::TimePoint at,
                                           const boost::asio::any_io_executor& executor, std::function<void()> ring);

    explicit ClockAlarm(MonotonicClock::TimePoint at) : at_(at) {}
    ClockAlarm(const ClockAlarm&) = delete;
    ClockAlarm& operator=(const ClockAlarm&) = delete;

    MonotonicClock::TimePoint at() const { return at_; }
    void cancel();

private:
    MonotonicClock::TimePoint at_;
    // Stays with the wait until it completes, since a cancelled wait still reaches its slot when it ends.
    boost::asio::cancellation_signal cancel_;
    bool ended_ = false;
    bool cancelled_ = false;
};

}  // namespace tidewell::platform
