/*
 * Checks MonotonicClock waits against the real system clock and a process-wide virtual clock. Each
 * clock is tried in two forms: the coroutine from waitUntil, and the asyncWaitUntil operation
 * awaited through redirect_error. Both forms report the outcome as an error_code rather than
 * throwing. forEachClockAndForm runs a check for every clock and form pair, with SCOPED_TRACE
 * naming the case. A cancelled wait must report operation_aborted, a deadline already past must
 * succeed, and a virtual wait must finish only once the clock is advanced to its deadline.
 */
#include "platform/async/MonotonicClock.h"

#include "support/AsyncTesting.h"
#include "support/platform/async/VirtualMonotonicClock.h"

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <functional>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;
using testing::runReady;
using testing::start;

// The system clock's wait and the unwrapping one every other clock inherits.
struct ClockCase {
    const char* name;
    std::function<MonotonicClock&()> clock;
};

// A function-local static, so every test shares one virtual clock and its time carries over
// between tests; for that reason each deadline is taken relative to now().
VirtualMonotonicClock& virtualClock() {
    static VirtualMonotonicClock clock;
    return clock;
}

const ClockCase clockCases[] = {
    {"system", [] -> MonotonicClock& { return MonotonicClock::system(); }},
    {"virtual", [] -> MonotonicClock& { return virtualClock(); }},
};

// The wait as a task of its own, and as an operation composed without one.
using WaitForm = boost::asio::awaitable<boost::system::error_code> (*)(MonotonicClock&, MonotonicClock::TimePoint);

// Not a coroutine itself: it returns the task that waitUntil builds.
boost::asio::awaitable<boost::system::error_code> asTask(MonotonicClock& clock, MonotonicClock::TimePoint at) {
    return clock.waitUntil(at);
}

boost::asio::awaitable<boost::system::error_code> asOperation(MonotonicClock& clock, MonotonicClock::TimePoint at) {
    boost::system::error_code error;
    // redirect_error stores a failure in error instead of throwing, so this form reports the same
    // way as the task form.
    co_await clock.asyncWaitUntil(at, co_await boost::asio::this_coro::executor,
                                  boost::asio::redirect_error(boost::asio::use_awaitable, error));
    co_return error;
}

const std::pair<const char*, WaitForm> waitForms[] = {{"task", asTask}, {"operation", asOperation}};

void forEachClockAndForm(const std::function<void(MonotonicClock&, WaitForm)>& check) {
    for (const auto& clockCase : clockCases) {
        SCOPED_TRACE(clockCase.name);
        for (const auto& [formName, form] : waitForms) {
            SCOPED_TRACE(formName);
            check(clockCase.clock(), form);
        }
    }
}

TEST(MonotonicClock, AWaitThatIsCancelledReportsItWithoutThrowing) {
    forEachClockAndForm([](MonotonicClock& clock, WaitForm form) {
        boost::asio::io_context context;
        // An hour ahead, so the real clock cannot reach the deadline while the test runs.
        auto wait = start(context, form(clock, clock.now() + 1h));
        runReady(context);
        ASSERT_FALSE(wait.done());
        wait.cancel();
        runReady(context);
        ASSERT_TRUE(wait.done());
        EXPECT_EQ(wait.result(), boost::asio::error::operation_aborted);
    });
    for (const auto& clockCase : clockCases) {
        SCOPED_TRACE(clockCase.name);
        MonotonicClock& clock = clockCase.clock();
        boost::asio::io_context context;
        // Cancelled before it began to wait.
        auto early = start(context, clock.waitUntil(clock.now() + 1h));
        early.cancel();
        runReady(context);
        ASSERT_TRUE(early.done());
        EXPECT_EQ(early.result(), boost::asio::error::operation_aborted);
    }
}

TEST(MonotonicClock, AWaitThatReachesItsDeadlineSucceeds) {
    forEachClockAndForm([](MonotonicClock& clock, WaitForm form) {
        boost::asio::io_context context;
        // The deadline is already 1 ms past, so the wait completes without anything being
        // advanced.
        auto wait = start(context, form(clock, clock.now() - 1ms));
        ASSERT_TRUE(testing::runUntilOutOfWork(context));
        ASSERT_TRUE(wait.done());
        EXPECT_FALSE(wait.result());
    });

    // Only the virtual clock can be moved, so the not-yet-due case runs on it alone: a 5 s
    // deadline, then an advance of exactly 5 s.
    VirtualMonotonicClock& clock = virtualClock();
    boost::asio::io_context context;
    for (const auto& [formName, form] : waitForms) {
        SCOPED_TRACE(formName);
        auto wait = start(context, form(clock, clock.now() + 5s));
        runReady(context);
        ASSERT_FALSE(wait.done());
        clock.advance(5s);
        runReady(context);
        ASSERT_TRUE(wait.done());
        EXPECT_FALSE(wait.result());
    }
}

}  // namespace
}  // namespace tidewell::platform
