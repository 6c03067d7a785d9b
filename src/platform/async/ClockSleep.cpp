#include "platform/async/ClockSleep.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

boost::asio::awaitable<void> sleepOnClock(Clock& clock, Clock::Duration duration) {
    // A timer that never fires by itself: the clock's action or the task's
    // cancellation ends the wait.
    boost::asio::steady_timer wake(co_await boost::asio::this_coro::executor,
                                   boost::asio::steady_timer::time_point::max());
    const platform::Cancellable due = clock.schedule(duration, [&wake] { wake.cancel(); });
    boost::system::error_code ignored;
    co_await wake.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
}

boost::asio::awaitable<bool> isTaskCancelled() {
    const auto state = co_await boost::asio::this_coro::cancellation_state;
    co_return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace tidewell::platform
