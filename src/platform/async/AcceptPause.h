#pragma once

#include "platform/async/MonotonicClock.h"

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>

namespace tidewell::platform {

// A listener whose process has run out of descriptors (or the system of
// files or memory) fails each accept at once until something closes, so an
// accept loop that tried again at once would spin. It waits this long first.
inline constexpr std::chrono::milliseconds acceptPauseWhenExhausted{100};

bool isResourceExhaustion(const boost::system::error_code& error);

// Waits `acceptPauseWhenExhausted` on `clock` after an accept failed for
// want of resources; returns at once after any other failure. Cancelling the
// task ends the pause.
boost::asio::awaitable<void> pauseAfterFailedAccept(const boost::system::error_code& error, MonotonicClock& clock);

}  // namespace tidewell::platform
