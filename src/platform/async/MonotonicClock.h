#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>

namespace tidewell::platform {

// A clock that never goes backwards, with sleeping on it; injected so tests
// run on virtual time.
class MonotonicClock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    // The machine's steady clock and Asio timers.
    static MonotonicClock& system();

    virtual ~MonotonicClock() = default;

    virtual TimePoint now() const = 0;

    // Completes at or after `deadline`; cancellable.
    virtual boost::asio::awaitable<void> sleepUntil(TimePoint deadline) = 0;

    boost::asio::awaitable<void> sleepFor(Duration duration) { return sleepUntil(now() + duration); }

    // As sleepUntil, but a cancelled wait returns `operation_aborted` rather
    // than throwing: for a deadline that is cancelled far more often than it
    // comes, where a throw each time is most of the cost. Cancellation from
    // outside reaches the caller only as the result. This default unwraps
    // sleepUntil; a clock overrides it where it can wait without the throw.
    virtual boost::asio::awaitable<boost::system::error_code> waitUntil(TimePoint deadline);

    // waitUntil as a plain Asio operation on `executor`, for a caller that
    // composes it without a task of its own; it completes with the same
    // error code, and is cancelled through the token's cancellation slot.
    template <typename Token>
    auto asyncWaitUntil(TimePoint deadline, const boost::asio::any_io_executor& executor, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
            [this, deadline, executor](auto handler) {
                startWait(deadline, executor, WaitHandler(std::move(handler)));
            },
            token);
    }

protected:
    using WaitHandler = boost::asio::any_completion_handler<void(boost::system::error_code)>;

    // Starts asyncWaitUntil. This default runs waitUntil as a task.
    virtual void startWait(TimePoint deadline, const boost::asio::any_io_executor& executor, WaitHandler handler);
};

}  // namespace tidewell::platform
