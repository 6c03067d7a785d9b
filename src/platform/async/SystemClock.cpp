#include "platform/async/SystemClock.h"

#include <boost/asio/steady_timer.hpp>

#include <memory>

namespace tidewell::platform {

Clock::TimePoint SystemClock::now() const {
    return std::chrono::system_clock::now();
}

namespace {

// A timer whose time has come has its completion queued already, and a
// cancel then no longer reaches it: the flag keeps the action from running.
struct ScheduledAction {
    boost::asio::steady_timer timer;
    bool cancelled = false;
};

}  // namespace

Cancellable SystemClock::schedule(Duration delay, std::function<void()> action) {
    auto scheduled = std::make_shared<ScheduledAction>(boost::asio::steady_timer(mainActor_.context(), delay));
    scheduled->timer.async_wait([scheduled, action = std::move(action)](const boost::system::error_code& error) {
        if (!error && !scheduled->cancelled) action();
    });
    return Cancellable{[weakScheduled = std::weak_ptr(scheduled)] {
        if (auto pending = weakScheduled.lock()) {
            pending->cancelled = true;
            pending->timer.cancel();
        }
    }};
}

}  // namespace tidewell::platform
