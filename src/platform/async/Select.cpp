/*
 * An awaitable that never completes by itself: it waits on a timer set to the farthest time point,
 * so only cancellation ends it.
 */
#include "platform/async/Select.h"

#include <boost/asio/steady_timer.hpp>

namespace tidewell::platform {

boost::asio::awaitable<void> suspendUntilCancelled() {
    boost::asio::steady_timer never(co_await boost::asio::this_coro::executor,
                                    boost::asio::steady_timer::time_point::max());
    co_await never.async_wait(boost::asio::use_awaitable);
}

}  // namespace tidewell::platform
