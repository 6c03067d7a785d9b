#include "platform/async/AcceptPause.h"

#include "platform/async/UseTuple.h"

#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace tidewell::platform {

bool isResourceExhaustion(const boost::system::error_code& error) {
    namespace error_codes = boost::asio::error;
    return error == error_codes::no_descriptors || error == error_codes::no_buffer_space ||
           error == error_codes::no_memory || error == boost::system::errc::too_many_files_open_in_system;
}

boost::asio::awaitable<void> pauseAfterFailedAccept(const boost::system::error_code& error) {
    if (!isResourceExhaustion(error)) co_return;
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, acceptPauseWhenExhausted);
    co_await pause.async_wait(useTuple);
}

}  // namespace tidewell::platform
