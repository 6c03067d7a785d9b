/*
 * Sorts accept failures, and after one caused by missing descriptors, buffers or memory, suspends
 * the caller on the monotonic clock for the fixed pause.
 */
#include "platform/async/AcceptPause.h"

#include <boost/asio/error.hpp>

namespace tidewell::platform {

bool isResourceExhaustion(const boost::system::error_code& error) {
    namespace error_codes = boost::asio::error;
    return error == error_codes::no_descriptors || error == error_codes::no_buffer_space ||
           error == error_codes::no_memory || error == boost::system::errc::too_many_files_open_in_system;
}

boost::asio::awaitable<void> pauseAfterFailedAccept(const boost::system::error_code& error, MonotonicClock& clock) {
    if (!isResourceExhaustion(error)) co_return;
    // The deadline is measured from now on the given clock, so each failure waits the full pause.
    co_await clock.waitUntil(clock.now() + acceptPauseWhenExhausted);
}

}  // namespace tidewell::platform
