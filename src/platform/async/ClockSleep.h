#pragma once

#include "platform/async/Clock.h"

#include <boost/asio/awaitable.hpp>

namespace tidewell::platform {

// Waits `duration` on `clock` (virtual time in tests) inside a task on the
// main actor. Cancelling the task ends the wait early; it never throws, so
// the caller checks the task's cancellation state afterwards.
boost::asio::awaitable<void> sleepOnClock(Clock& clock, Clock::Duration duration);

// Whether the running task has been asked to stop.
boost::asio::awaitable<bool> isTaskCancelled();

}  // namespace tidewell::platform
