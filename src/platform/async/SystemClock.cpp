#include "platform/async/SystemClock.h"

#include <boost/asio/steady_timer.hpp>

#include <memory>

namespace tidewell::platform {

Clock::TimePoint SystemClock::now() const {
    return std::chrono::system_clock::now();
}

Cancellable SystemClock::schedule(Duration delay, std::function<void()> action) {
    auto timer = std::make_shared<boost::asio::steady_timer>(mainActor_.context(), delay);
    timer->async_wait([timer, action = std::move(action)](const boost::system::error_code& error) {
        if (!error) action();
    });
    return Cancellable{[weakTimer = std::weak_ptr(timer)] {
        if (auto pending = weakTimer.lock()) pending->cancel();
    }};
}

}  // namespace tidewell::platform
