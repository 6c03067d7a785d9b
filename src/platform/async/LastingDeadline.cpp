#include "platform/async/LastingDeadline.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <utility>

namespace tidewell::platform {

// One armed wait. Its signal stays with the wait until it completes, since a
// cancelled wait still reaches its slot when it ends. A wait that has ended,
// or was destroyed with its context, is not cancelled any more: its slot's
// handler may refer to a timer that is gone.
struct LastingDeadline::Wait {
    explicit Wait(MonotonicClock::TimePoint deadline) : at(deadline) {}

    MonotonicClock::TimePoint at;
    boost::asio::cancellation_signal cancel;
    bool ended = false;
};

namespace {

template <typename Wait>
struct EndsWithHandler {
    std::shared_ptr<Wait> wait;
    explicit EndsWithHandler(std::shared_ptr<Wait> armed) : wait(std::move(armed)) {}
    EndsWithHandler(EndsWithHandler&&) noexcept = default;
    ~EndsWithHandler() {
        if (wait) wait->ended = true;
    }
};

}  // namespace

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
    // A wait cancelled just after it came may still report it: only the
    // armed wait's own coming ends it.
    if (came_.tryReceive() && armed_ && armed_->at <= clock_->now()) armed_.reset();
    if (armed_ && armed_->at <= at && armed_->at >= at - slack_) return;
    cancel();
    auto wait = std::make_shared<Wait>(at);
    armed_ = wait;
    auto slot = wait->cancel.slot();
    clock_->asyncWaitUntil(at, executor_,
                           boost::asio::bind_cancellation_slot(slot, [ends = EndsWithHandler<Wait>(std::move(wait)),
                                                                      comes = comes_](boost::system::error_code error) {
                               if (!error) comes->trySend(Came{});
                           }));
}

void LastingDeadline::cancel() {
    auto armed = std::exchange(armed_, nullptr);
    if (armed && !armed->ended) armed->cancel.emit(boost::asio::cancellation_type::terminal);
}

}  // namespace tidewell::platform
