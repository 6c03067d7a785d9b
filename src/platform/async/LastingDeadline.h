#pragma once

#include "platform/async/Channel.h"
#include "platform/async/ClockAlarm.h"
#include "platform/async/MonotonicClock.h"

#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <utility>

namespace tidewell::platform {

// For waitAny: ready once the time it was armed for has come on its clock.
// Its wait stays armed from one pass of a wait loop to the next, instead of
// being started and cancelled on every pass (a timer set and an aborted
// completion each time): a deadline that is nearly always cut short by
// something else costs nothing then. It may come up to `slack` earlier than
// its owner's latest time, so the owner checks the clock itself when it does;
// a wait armed for still earlier is started again, so that an owner whose
// time moves on now and then does not wake for nothing.
class LastingDeadline final {
public:
    LastingDeadline(MonotonicClock& clock, const boost::asio::any_io_executor& executor,
                    MonotonicClock::Duration slack = {});
    ~LastingDeadline();
    LastingDeadline(LastingDeadline&&) noexcept = default;
    LastingDeadline& operator=(LastingDeadline&&) = delete;

    // Makes the deadline come by `at`: a wait armed for a later time, for a
    // time more than the slack earlier, or one that has come, is started
    // again; any other is kept.
    void armBy(MonotonicClock::TimePoint at);

    bool isReady() const { return came_.isReady(); }
    auto readyOperation() { return came_.readyOperation(); }

private:
    struct Came {};

    LastingDeadline(MonotonicClock& clock, const boost::asio::any_io_executor& executor, MonotonicClock::Duration slack,
                    std::pair<ChannelSender<Came>, ChannelReceiver<Came>> channel);

    void cancel();

    MonotonicClock* clock_;
    boost::asio::any_io_executor executor_;
    MonotonicClock::Duration slack_;
    std::shared_ptr<ChannelSender<Came>> comes_;
    ChannelReceiver<Came> came_;
    std::shared_ptr<ClockAlarm> armed_;
};

}  // namespace tidewell::platform
