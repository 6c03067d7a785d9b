#include "platform/async/LastingDeadline.h"

#include "platform/async/Select.h"
#include "support/AsyncTesting.h"
#include "support/platform/async/VirtualMonotonicClock.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;
using testing::runReady;
using testing::start;

boost::asio::awaitable<bool> comes(LastingDeadline& deadline) {
    co_await waitAny(deadline);
    co_return true;
}

// Advances the clock a second at a time; the second at which the deadline
// came, or nothing within `limit`.
std::optional<std::chrono::seconds> secondOfComing(boost::asio::io_context& context, VirtualMonotonicClock& clock,
                                                   LastingDeadline& deadline, std::chrono::seconds limit) {
    auto wait = start(context, comes(deadline));
    runReady(context);
    for (std::chrono::seconds second{1}; second <= limit; ++second) {
        clock.advance(1s);
        runReady(context);
        if (wait.done()) return second;
    }
    wait.cancel();
    runReady(context);
    return std::nullopt;
}

TEST(LastingDeadline, ComesByTheEarliestTimeItWasArmedFor) {
    struct Case {
        const char* name;
        std::chrono::seconds slack;
        std::vector<std::chrono::seconds> arms;
        std::chrono::seconds comesAt;
    };
    const Case cases[] = {
        {"one time", 0s, {10s}, 10s},
        {"the same time", 0s, {10s, 10s}, 10s},
        {"an earlier time arms it again", 5s, {20s, 10s}, 10s},
        {"a later time within the slack keeps the wait", 5s, {10s, 15s}, 10s},
        {"a later time past the slack arms it again", 5s, {10s, 16s}, 16s},
        {"no slack: every later time arms it again", 0s, {10s, 11s}, 11s},
    };
    for (const auto& [name, slack, arms, comesAt] : cases) {
        SCOPED_TRACE(name);
        boost::asio::io_context context;
        VirtualMonotonicClock clock;
        LastingDeadline deadline(clock, context.get_executor(), slack);
        const auto origin = clock.now();
        for (const auto arm : arms) deadline.armBy(origin + arm);
        EXPECT_EQ(secondOfComing(context, clock, deadline, 30s), comesAt);
    }
}

// A deadline that came stays ready until it is armed again, and then waits
// for its new time: a loop that re-checks and waits on must not spin.
TEST(LastingDeadline, ArmedAgainAfterItCameItWaitsForTheNewTime) {
    boost::asio::io_context context;
    VirtualMonotonicClock clock;
    LastingDeadline deadline(clock, context.get_executor());
    deadline.armBy(clock.now() + 5s);
    ASSERT_EQ(secondOfComing(context, clock, deadline, 10s), 5s);
    EXPECT_TRUE(deadline.isReady());

    deadline.armBy(clock.now() + 1s);
    EXPECT_FALSE(deadline.isReady());
    EXPECT_EQ(secondOfComing(context, clock, deadline, 10s), 1s);

    // Armed for a time already past: it comes at once.
    deadline.armBy(clock.now() - 1s);
    auto wait = start(context, comes(deadline));
    runReady(context);
    EXPECT_TRUE(wait.done());
}

// A task that keeps an armed deadline is destroyed with its context, before
// or after the context has destroyed the timer wait: the wait must not be
// touched once it is gone.
boost::asio::awaitable<void> keepArmed(bool waitOnIt) {
    auto& clock = MonotonicClock::system();
    LastingDeadline deadline(clock, co_await boost::asio::this_coro::executor);
    deadline.armBy(clock.now() + 1h);
    if (waitOnIt) {
        co_await waitAny(deadline);
    } else {
        LastingDeadline other(clock, co_await boost::asio::this_coro::executor);
        other.armBy(clock.now() + 2h);
        co_await waitAny(other);
    }
}

TEST(LastingDeadline, GoesWithItsContextWhileArmed) {
    for (const bool waitOnIt : {true, false}) {
        SCOPED_TRACE(waitOnIt ? "waiting on it" : "waiting on another");
        boost::asio::io_context context;
        auto task = start(context, keepArmed(waitOnIt));
        runReady(context);
        EXPECT_FALSE(task.done());
    }
}

}  // namespace
}  // namespace tidewell::platform
