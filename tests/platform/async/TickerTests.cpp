/*
 * Tests VirtualMonotonicClock sleeping and Ticker. A sleeper registers with the virtual clock and
 * wakes only when advance reaches its deadline. It unregisters when it wakes or is cancelled.
 * Ticker's tryTick takes a tick if one is due: the first at once, then one per period on a fixed
 * grid, with missed periods merged into one. Waiting on a ticker through waitAny only reports that
 * a tick is due and leaves that tick for tryTick.
 */
#include "platform/async/Ticker.h"

#include "platform/async/Select.h"
#include "platform/async/VirtualMonotonicClock.h"
#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;
using testing::runReady;
using testing::start;

TEST(VirtualMonotonicClock, SleeperWakesWhenTheClockReachesItsDeadlineAndNotBefore) {
    boost::asio::io_context context;
    VirtualMonotonicClock clock;
    auto sleeping = start(context, clock.sleepFor(100ms));
    runReady(context);
    // The sleep registered when runReady started it, so the clock counts one sleeper.
    EXPECT_EQ(clock.sleeperCount(), 1u);

    // 99 ms is 1 ms short of the deadline.
    clock.advance(99ms);
    runReady(context);
    EXPECT_FALSE(sleeping.done());
    clock.advance(1ms);
    runReady(context);
    EXPECT_TRUE(sleeping.done());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(VirtualMonotonicClock, CancelledSleepLeavesNoSleeper) {
    boost::asio::io_context context;
    VirtualMonotonicClock clock;
    auto sleeping = start(context, clock.sleepFor(1s));
    runReady(context);
    sleeping.cancel();
    runReady(context);
    // The cancellation surfaces as a system_error thrown from result.
    EXPECT_THROW(sleeping.result(), boost::system::system_error);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(Ticker, FirstTickIsDueAtOnceThenEveryPeriodSkippingMissedTicks) {
    VirtualMonotonicClock clock;
    Ticker ticker(clock, 5s);
    EXPECT_TRUE(ticker.tryTick());
    // The tick due at once was taken by the first call, so the second finds none.
    EXPECT_FALSE(ticker.tryTick());

    clock.advance(4s);
    EXPECT_FALSE(ticker.tryTick());
    clock.advance(1s);
    // At 5 s, one period after the first tick at 0.
    EXPECT_TRUE(ticker.tryTick());

    clock.advance(17s);  // at 22 s: the ticks due at 10, 15 and 20 s collapse into one
    EXPECT_TRUE(ticker.tryTick());
    EXPECT_FALSE(ticker.tryTick());
    clock.advance(2s);  // at 24 s
    // The next tick is due at 25 s, on the original 5 s grid, not 5 s after the late take at 22 s.
    EXPECT_FALSE(ticker.tryTick());
    clock.advance(1s);  // at 25 s
    EXPECT_TRUE(ticker.tryTick());
}

TEST(Ticker, WaitingForATickInWaitAnyTakesNoTick) {
    boost::asio::io_context context;
    VirtualMonotonicClock clock;
    Ticker ticker(clock, 5s);
    ASSERT_TRUE(ticker.tryTick());

    auto waiting = start(context, waitAny(ticker));
    runReady(context);
    EXPECT_FALSE(waiting.done());
    clock.advance(5s);
    runReady(context);
    ASSERT_TRUE(waiting.done());
    // The tick that waitAny saw at 5 s is still there for tryTick to take.
    EXPECT_TRUE(ticker.tryTick()) << "the tick is still there to take";
}

}  // namespace
}  // namespace tidewell::platform
