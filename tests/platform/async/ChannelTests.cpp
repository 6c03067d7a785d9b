/*
 * Checks bounded channels from makeChannel and unbounded ones from makeUnboundedChannel. It covers
 * when the end reaches the receiver, what a full buffer does, senders waiting for room, senders
 * learning the receiver is gone, waitAny over several receivers, and cancelled waits. The last
 * test repeats a many-threaded run. Each test sends with trySend or send, lets ready work run,
 * then checks what receive or tryReceive return.
 */
#include "platform/async/Channel.h"

#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <future>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

using testing::runReady;
using testing::start;

// The loop stops at the first receive that yields nothing, which these tests treat as the
// channel's end.
boost::asio::awaitable<std::vector<int>> receiveAll(ChannelReceiver<int>& receiver) {
    std::vector<int> items;
    while (auto item = co_await receiver.receive()) items.push_back(*item);
    co_return items;
}

TEST(Channel, ReceiverTakesEveryBufferedItemBeforeTheEndWhenTheLastSenderGoes) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeUnboundedChannel<int>(context.get_executor());
    {
        // A copy is a second sender, so the channel ends only after both the copy and the original
        // are destroyed at the end of this block.
        auto copy = sender;
        for (int item = 0; item < 3; ++item) ASSERT_TRUE(copy.trySend(item));
        auto released = std::move(sender);
    }
    auto received = start(context, receiveAll(receiver));
    runReady(context);
    ASSERT_TRUE(received.done());
    EXPECT_EQ(received.result(), (std::vector<int>{0, 1, 2}));
    // Once the end has been taken, tryReceive reports ended rather than empty.
    EXPECT_EQ(receiver.tryReceive(), std::unexpected(TryReceiveError::ended));
}

TEST(Channel, EndQueuesBehindAFullBufferOfABoundedChannel) {
    boost::asio::io_context context;
    // Room for one item.
    auto [sender, receiver] = makeChannel<int>(context.get_executor(), 1);
    ASSERT_TRUE(sender.trySend(7));
    // A full buffer makes trySend fail and hand the value back.
    EXPECT_EQ(sender.trySend(8), std::unexpected(8)) << "full: the value comes back";
    { auto released = std::move(sender); }

    auto received = start(context, receiveAll(receiver));
    runReady(context);
    ASSERT_TRUE(received.done());
    // The end did not push out the buffered 7: the receiver gets 7, then the end.
    EXPECT_EQ(received.result(), (std::vector<int>{7}));
}

TEST(Channel, BoundedSenderWaitsUntilTheItemIsTaken) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeChannel<std::string>(context.get_executor(), 1);
    // The sender is taken by reference, so the channel stays open while the task counts successful
    // sends.
    auto sending = start(context, [](ChannelSender<std::string>& to) -> boost::asio::awaitable<int> {
        int sent = 0;
        for (const char* text : {"a", "b", "c"}) sent += co_await to.send(text) ? 1 : 0;
        co_return sent;
    }(sender));
    runReady(context);
    // "a" fills the buffer and the send of "b" waits.
    EXPECT_FALSE(sending.done()) << "one item fits; the second send waits";

    // Taking "a" makes room, so "b" goes in and "c" waits. Taking "b" lets "c" in and the task
    // ends with 3 sent.
    EXPECT_EQ(receiver.tryReceive(), "a");
    runReady(context);
    EXPECT_EQ(receiver.tryReceive(), "b");
    runReady(context);
    ASSERT_TRUE(sending.done());
    EXPECT_EQ(sending.result(), 3);
    EXPECT_EQ(receiver.tryReceive(), "c");
    // The buffer is empty but a sender is still alive, so this is empty, not ended.
    EXPECT_EQ(receiver.tryReceive(), std::unexpected(TryReceiveError::empty));
}

TEST(Channel, SendersLearnThatTheReceiverIsGone) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeChannel<int>(context.get_executor(), 1);
    ASSERT_TRUE(sender.trySend(1));
    // The buffer already holds 1, so this send waits.
    auto waitingSend = start(context, sender.send(2));
    runReady(context);
    ASSERT_FALSE(waitingSend.done());

    { auto released = std::move(receiver); }
    // Destroying the receiver completes the waiting send.
    runReady(context);
    ASSERT_TRUE(waitingSend.done());
    EXPECT_FALSE(waitingSend.result()) << "a send waiting for room fails";
    EXPECT_TRUE(sender.isClosed());
    // A closed channel refuses trySend and gives the value back.
    EXPECT_EQ(sender.trySend(3), std::unexpected(3));
}

TEST(Channel, WaitAnyParksWhatTheLosingSideTookSoNothingIsLost) {
    boost::asio::io_context context;
    auto [firstSender, first] = makeUnboundedChannel<int>(context.get_executor());
    auto [secondSender, second] = makeUnboundedChannel<int>(context.get_executor());
    // Waits until either receiver has something, without taking it.
    auto waiting = start(context, waitAny(first, second));
    runReady(context);
    ASSERT_FALSE(waiting.done());

    // Both arrive before the waiting task resumes: both receives complete.
    ASSERT_TRUE(firstSender.trySend(1));
    ASSERT_TRUE(secondSender.trySend(2));
    runReady(context);
    ASSERT_TRUE(waiting.done());
    // Both items are still there afterwards, whichever receive completed first.
    EXPECT_EQ(second.tryReceive(), 2);
    EXPECT_EQ(first.tryReceive(), 1);
    // Each item arrives once; nothing is duplicated.
    EXPECT_EQ(first.tryReceive(), std::unexpected(TryReceiveError::empty));
}

// The sources stop waiting quietly when cancelled; the waiting task must still
// learn that it was cancelled rather than take the wait for news.
TEST(Channel, WaitAnyCancelledFromOutsideFailsWithTheCancellation) {
    boost::asio::io_context context;
    auto [firstSender, first] = makeUnboundedChannel<int>(context.get_executor());
    auto [secondSender, second] = makeUnboundedChannel<int>(context.get_executor());
    auto waiting = start(context, waitAny(first, second));
    runReady(context);
    // Cancels the wait while both channels are empty.
    waiting.cancel();
    runReady(context);
    ASSERT_TRUE(waiting.done());
    EXPECT_THROW(waiting.result(), boost::system::system_error);
    ASSERT_TRUE(firstSender.trySend(1));
    // An item sent after the cancellation is still received.
    EXPECT_EQ(first.tryReceive(), 1) << "the cancelled wait took nothing";
}

// Asio's channel refuses a plain send after the only waiting receive was
// cancelled; what is sent in that gap must still arrive, in order.
TEST(Channel, ItemsSentRightAfterAWaitWasCancelledStillArriveInOrder) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeUnboundedChannel<int>(context.get_executor());
    // waitReady only waits for something to receive. Here it is cancelled before anything is sent.
    auto waiting = start(context, receiver.waitReady());
    runReady(context);
    waiting.cancel();
    runReady(context);
    ASSERT_TRUE(waiting.done());

    // These sends come right after the cancelled wait.
    ASSERT_TRUE(sender.trySend(1));
    ASSERT_TRUE(sender.trySend(2));
    { auto released = std::move(sender); }
    auto received = start(context, receiveAll(receiver));
    runReady(context);
    ASSERT_TRUE(received.done());
    EXPECT_EQ(received.result(), (std::vector<int>{1, 2}));
}

TEST(Channel, AnEndedChannelDropsOutOfTheWaitOnceItsEndIsTaken) {
    boost::asio::io_context context;
    // Destroying the only sender ends this channel before anything waits on it.
    auto [endedSender, ended] = makeUnboundedChannel<int>(context.get_executor());
    auto [liveSender, live] = makeUnboundedChannel<int>(context.get_executor());
    { auto released = std::move(endedSender); }

    auto firstWait = start(context, waitAny(ended, live));
    runReady(context);
    // An end that has not been taken counts as ready.
    ASSERT_TRUE(firstWait.done()) << "the end is news";
    EXPECT_EQ(ended.tryReceive(), std::unexpected(TryReceiveError::ended));

    // Once its end is taken, the ended channel no longer makes waitAny finish, so the wait lasts
    // until the live channel gets an item.
    auto secondWait = start(context, waitAny(ended, live));
    runReady(context);
    EXPECT_FALSE(secondWait.done());
    ASSERT_TRUE(liveSender.trySend(5));
    runReady(context);
    ASSERT_TRUE(secondWait.done());
    EXPECT_EQ(live.tryReceive(), 5);
}

// Many threads: the last item must never be lost to the end marker.
TEST(Channel, NoItemIsLostWhenTheSenderGoesAwayOnAnotherThread) {
    // 3000 items through a 64-item buffer make the sender wait many times; three rounds give the
    // race more chances.
    constexpr int itemCount = 3000;
    for (int round = 0; round < 3; ++round) {
        // Three threads let the sending and receiving tasks run on different threads.
        boost::asio::thread_pool pool(3);
        auto [sender, receiver] = makeChannel<int>(pool.get_executor(), 64);
        // The sender is taken by value, so it is destroyed when the task ends, and that ends the
        // channel.
        auto sending = [](ChannelSender<int> to) -> boost::asio::awaitable<void> {
            for (int item = 0; item < itemCount; ++item) co_await to.send(item);
        };
        std::promise<std::vector<int>> done;
        boost::asio::co_spawn(pool, sending(std::move(sender)), boost::asio::detached);
        // The completion handler ignores the exception pointer and passes on whatever items were
        // received.
        boost::asio::co_spawn(pool, receiveAll(receiver), [&done](std::exception_ptr, std::vector<int> items) {
            done.set_value(std::move(items));
        });
        // Blocks the test thread until the receiving task finishes.
        const auto items = done.get_future().get();
        ASSERT_EQ(items.size(), static_cast<std::size_t>(itemCount)) << "round " << round;
        EXPECT_EQ(items.back(), itemCount - 1);
        // Waits for the pool's threads before the next round's channel is made.
        pool.join();
    }
}

}  // namespace
}  // namespace tidewell::platform
