/*
 * Keeps at most one ClockAlarm armed across calls. When the alarm fires, it puts one Came into a
 * one-slot channel whose receiving end is what waitAny watches. armBy decides whether the armed
 * alarm can stay or must be replaced.
 */
#include "platform/async/LastingDeadline.h"

#include <utility>

namespace tidewell::platform {

LastingDeadline::LastingDeadline(MonotonicClock& clock, const boost::asio::any_io_executor& executor,
                                 MonotonicClock::Duration slack)
    : LastingDeadline(clock, executor, slack, makeChannel<Came>(executor, 1)) {}

LastingDeadline::LastingDeadline(MonotonicClock& clock, const boost::asio::any_io_executor& executor,
                                 MonotonicClock::Duration slack,
                                 std::pair<ChannelSender<Came>, ChannelReceiver<Came>> channel)
    : clock_(&clock),
      executor_(executor),
      slack_(slack),
      comes_(std::make_shared<ChannelSender<Came>>(std::move(channel.first))),
      came_(std::move(channel.second)) {}

LastingDeadline::~LastingDeadline() {
    cancel();
}

void LastingDeadline::armBy(MonotonicClock::TimePoint at) {
    // A wait that came is done with.
    if (came_.tryReceive()) armed_.reset();
    // An alarm is kept when it comes no later than `at` and no earlier than `at - slack_`. With a
    // slack of 5ms and `at` of T, an alarm for T-3ms stays, while one for T-8ms or T+1ms is
    // replaced.
    if (armed_ && armed_->at() <= at && armed_->at() >= at - slack_) return;
    cancel();
    // The callback captures the shared sender rather than `this`, so it still reaches the channel
    // after the deadline is moved.
    armed_ = ClockAlarm::set(*clock_, at, executor_, [comes = comes_] { comes->trySend(Came{}); });
}

void LastingDeadline::cancel() {
    if (const auto armed = std::exchange(armed_, nullptr)) armed->cancel();
}

}  // namespace tidewell::platform
