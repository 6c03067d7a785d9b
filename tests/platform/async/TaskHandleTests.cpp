/*
 * Tests the handle returned by spawnTask. join yields the task's value, or a TaskError whose kind
 * is failed and whose description is the exception's message. abort, or destroying the handle,
 * ends a task that is suspended on channel receives, reported as kind aborted. It also destroys
 * the task's frame, so the receivers that frame owned close their senders. An abort after the task
 * has finished leaves its result intact.
 */
#include "platform/async/TaskHandle.h"

#include "platform/async/Channel.h"
#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <stdexcept>

namespace tidewell::platform {
namespace {

using testing::runReady;
using testing::start;

boost::asio::awaitable<int> answer() {
    co_return 42;
}

boost::asio::awaitable<int> failing() {
    throw std::runtime_error("backend unreachable");
    co_return 0;
}

// Counts the items it takes until its channel ends.
boost::asio::awaitable<int> drain(ChannelReceiver<int> receiver) {
    // Each successful receive adds one; the loop ends when receive yields a falsy result.
    int count = 0;
    while (co_await receiver.receive()) ++count;
    co_return count;
}

TEST(TaskHandle, JoinYieldsTheResultOrTheFailure) {
    boost::asio::io_context context;
    auto succeeding = spawnTask(context.get_executor(), answer());
    auto throwing = spawnTask(context.get_executor(), failing());
    auto joinedValue = start(context, succeeding.join());
    auto joinedFailure = start(context, throwing.join());
    runReady(context);

    EXPECT_EQ(joinedValue.result(), 42);
    ASSERT_FALSE(joinedFailure.result());
    EXPECT_EQ(joinedFailure.result().error().kind, TaskError::Kind::failed);
    EXPECT_EQ(joinedFailure.result().error().description(), "backend unreachable");
}

TEST(TaskHandle, AbortStopsATaskWaitingOnAChannelAndReleasesWhatItHolds) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeUnboundedChannel<int>(context.get_executor());
    auto task = spawnTask(context.get_executor(), drain(std::move(receiver)));
    ASSERT_TRUE(sender.trySend(1));
    // The task takes item 1 and then suspends waiting for the next item.
    runReady(context);

    task.abort();
    auto joined = start(context, task.join());
    runReady(context);
    ASSERT_TRUE(joined.done());
    ASSERT_FALSE(joined.result());
    EXPECT_EQ(joined.result().error().kind, TaskError::Kind::aborted);
    EXPECT_EQ(joined.result().error().description(), "aborted");
    // A closed sender shows that the receiver moved into drain's frame was destroyed.
    EXPECT_TRUE(sender.isClosed()) << "the task's receiver went with it";
}

TEST(TaskHandle, AbortReachesATaskWaitingOnSeveralSourcesAtOnce) {
    boost::asio::io_context context;
    auto [firstSender, first] = makeUnboundedChannel<int>(context.get_executor());
    auto [secondSender, second] = makeUnboundedChannel<int>(context.get_executor());
    // The loop never exits on its own, so only abort can end the task while it waits on both
    // receivers.
    auto waitForever = [](ChannelReceiver<int> a, ChannelReceiver<int> b) -> boost::asio::awaitable<void> {
        for (;;) co_await waitAny(a, b);
    };
    auto task = spawnTask(context.get_executor(), waitForever(std::move(first), std::move(second)));
    runReady(context);

    task.abort();
    auto joined = start(context, task.join());
    runReady(context);
    ASSERT_TRUE(joined.done());
    EXPECT_EQ(joined.result().error().kind, TaskError::Kind::aborted);
    // Both receivers were owned by the aborted frame, so both senders close.
    EXPECT_TRUE(firstSender.isClosed() && secondSender.isClosed());
}

TEST(TaskHandle, ReleasingTheHandleAbortsTheTask) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeUnboundedChannel<int>(context.get_executor());
    {
        auto task = spawnTask(context.get_executor(), drain(std::move(receiver)));
        runReady(context);
    }
    runReady(context);
    EXPECT_TRUE(sender.isClosed());
}

TEST(TaskHandle, AbortAfterTheTaskFinishedKeepsItsResult) {
    boost::asio::io_context context;
    auto task = spawnTask(context.get_executor(), answer());
    // The task completes here, before the abort.
    runReady(context);
    task.abort();
    auto joined = start(context, task.join());
    runReady(context);
    EXPECT_EQ(joined.result(), 42);
}

}  // namespace
}  // namespace tidewell::platform
