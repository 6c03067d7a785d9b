#include "platform/async/MonotonicClock.h"

#include "support/AsyncTesting.h"
#include "support/platform/async/VirtualMonotonicClock.h"

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>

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

VirtualMonotonicClock& virtualClock() {
    static VirtualMonotonicClock clock;
    return clock;
}

const ClockCase clockCases[] = {
    {"system", [] -> MonotonicClock& { return MonotonicClock::system(); }},
    {"virtual", [] -> MonotonicClock& { return virtualClock(); }},
};

TEST(MonotonicClock, AWaitThatIsCancelledReportsItWithoutThrowing) {
    for (const auto& clockCase : clockCases) {
        SCOPED_TRACE(clockCase.name);
        MonotonicClock& clock = clockCase.clock();
        boost::asio::io_context context;
        auto wait = start(context, clock.waitUntil(clock.now() + 1h));
        runReady(context);
        ASSERT_FALSE(wait.done());
        wait.cancel();
        runReady(context);
        ASSERT_TRUE(wait.done());
        EXPECT_EQ(wait.result(), boost::asio::error::operation_aborted);

        // Cancelled before it began to wait.
        auto early = start(context, clock.waitUntil(clock.now() + 1h));
        early.cancel();
        runReady(context);
        ASSERT_TRUE(early.done());
        EXPECT_EQ(early.result(), boost::asio::error::operation_aborted);
    }
}

TEST(MonotonicClock, AWaitThatReachesItsDeadlineSucceeds) {
    for (const auto& clockCase : clockCases) {
        SCOPED_TRACE(clockCase.name);
        MonotonicClock& clock = clockCase.clock();
        boost::asio::io_context context;
        auto wait = start(context, clock.waitUntil(clock.now() - 1ms));
        ASSERT_TRUE(testing::runUntilOutOfWork(context));
        ASSERT_TRUE(wait.done());
        EXPECT_FALSE(wait.result());
    }

    VirtualMonotonicClock& clock = virtualClock();
    boost::asio::io_context context;
    auto wait = start(context, clock.waitUntil(clock.now() + 5s));
    runReady(context);
    ASSERT_FALSE(wait.done());
    clock.advance(5s);
    runReady(context);
    ASSERT_TRUE(wait.done());
    EXPECT_FALSE(wait.result());
}

}  // namespace
}  // namespace tidewell::platform
