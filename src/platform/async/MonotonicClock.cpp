/*
 * Implements the clock's default waiting on top of sleepUntil, plus a steady-clock implementation
 * on Asio timers. waitUntil turns a cancelled sleep into operation_aborted, and startWait spawns
 * waitUntil as a task so that asyncWaitUntil can complete a plain handler. SteadyClock overrides
 * both to wait on a steady_timer directly, so cancellation arrives as an error code without an
 * exception being thrown.
 */
#include "platform/async/MonotonicClock.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace tidewell::platform {

namespace {

// Checked before a wait starts, since a co_await that begins after the
// cancellation throws, whatever the operation's own completion token says.
// (Read in place: awaiting a coroutine for it would be such a co_await.)
bool isCancelled(const boost::asio::cancellation_state& state) {
    return state.cancelled() != boost::asio::cancellation_type::none;
}

class SteadyClock final : public MonotonicClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override {
        // The cast converts the nanosecond TimePoint into steady_clock's own duration type, which
        // the timer takes.
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                        std::chrono::time_point_cast<std::chrono::steady_clock::duration>(deadline));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }

    boost::asio::awaitable<boost::system::error_code> waitUntil(TimePoint deadline) override {
        if (isCancelled(co_await boost::asio::this_coro::cancellation_state))
            co_return boost::asio::error::operation_aborted;
        boost::system::error_code error;
        // redirect_error stores a cancelled wait's operation_aborted in `error` instead of
        // throwing.
        co_await asyncWaitUntil(deadline, co_await boost::asio::this_coro::executor,
                                boost::asio::redirect_error(boost::asio::use_awaitable, error));
        co_return error;
    }

protected:
    void startWait(TimePoint deadline, const boost::asio::any_io_executor& executor, WaitHandler handler) override {
        // The timer is shared and moved into its own completion handler, so it lives until that
        // handler runs.
        auto timer = std::make_shared<boost::asio::steady_timer>(
            executor, std::chrono::time_point_cast<std::chrono::steady_clock::duration>(deadline));
        // The slot is read before the handler is moved into the lambda; binding it to the timer's
        // wait lets a cancellation through it abort the timer.
        auto slot = handler.get_cancellation_slot();
        // The reference is taken before the capture below moves the pointer out of `timer`.
        auto& waiting = *timer;
        waiting.async_wait(boost::asio::bind_cancellation_slot(
            slot, [timer = std::move(timer), handler = std::move(handler)](boost::system::error_code error) mutable {
                std::move(handler)(error);
            }));
    }
};

}  // namespace

boost::asio::awaitable<boost::system::error_code> MonotonicClock::waitUntil(TimePoint deadline) {
    const auto state = co_await boost::asio::this_coro::cancellation_state;
    if (isCancelled(state)) co_return boost::asio::error::operation_aborted;
    try {
        co_await sleepUntil(deadline);
    } catch (const boost::system::system_error&) {
        // A clock may report its cancelled sleep in its own words.
        if (!isCancelled(state)) throw;
        co_return boost::asio::error::operation_aborted;
    }
    co_return boost::system::error_code();
}

void MonotonicClock::startWait(TimePoint deadline, const boost::asio::any_io_executor& executor, WaitHandler handler) {
    auto slot = handler.get_cancellation_slot();
    boost::asio::co_spawn(
        executor, waitUntil(deadline),
        boost::asio::bind_cancellation_slot(
            slot, [handler = std::move(handler)](std::exception_ptr failure, boost::system::error_code error) mutable {
                // Only an exception other than a cancellation escapes waitUntil; rethrowing it
                // carries it out of the loop that runs `executor`.
                if (failure) std::rethrow_exception(failure);
                std::move(handler)(error);
            }));
}

MonotonicClock& MonotonicClock::system() {
    // A function-local static, so one SteadyClock is built on first call and shared by every
    // caller.
    static SteadyClock clock;
    return clock;
}

}  // namespace tidewell::platform
