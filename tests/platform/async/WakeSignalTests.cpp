/*
 * Runs WakeSignal on one io_context stepped by runReady. It checks that a notify with no live
 * waiter is remembered, even after an earlier wait was cancelled, and that several notifies before
 * a wait wake exactly one wait.
 */
#include "platform/async/WakeSignal.h"

#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

namespace tidewell::platform {
namespace {

using testing::runReady;
using testing::start;

TEST(WakeSignal, NotificationAfterACancelledWaitWakesTheNextWait) {
    boost::asio::io_context context;
    WakeSignal signal(context.get_executor());
    auto cancelled = start(context, signal.wait());
    runReady(context);
    // After the cancel no wait is pending, so the later notify has nobody to wake and must be
    // kept.
    cancelled.cancel();
    runReady(context);
    ASSERT_TRUE(cancelled.done());

    signal.notify();
    auto next = start(context, signal.wait());
    runReady(context);
    EXPECT_TRUE(next.done()) << "the notification was remembered";
}

TEST(WakeSignal, NotificationsBeforeAWaitCoalesceIntoOneWakeUp) {
    boost::asio::io_context context;
    WakeSignal signal(context.get_executor());
    signal.notify();
    signal.notify();
    auto first = start(context, signal.wait());
    runReady(context);
    EXPECT_TRUE(first.done());
    auto second = start(context, signal.wait());
    runReady(context);
    // The two notifies merged into one, and the first wait used it up.
    EXPECT_FALSE(second.done());
    // Cancelled and run so the test ends with no wait left pending.
    second.cancel();
    runReady(context);
}

}  // namespace
}  // namespace tidewell::platform
