/*
 * Checks a broadcast whose sender keeps a fixed number of recent values. send returns how many
 * receivers there are, and each receiver sees only values sent after it subscribed. A receiver
 * that fell behind first gets a lagged error counting what it lost, then the newest value. Once
 * the sender goes and the kept values are taken, receivers get closed. receiveReady takes what a
 * receiver has without waiting, so each step can be checked in turn.
 */
#include "platform/async/Broadcast.h"

#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <optional>

namespace tidewell::platform {
namespace {

using testing::runReady;
using testing::start;

using Received = std::expected<int, BroadcastError>;

// Builds the lagged error with the count of values the receiver missed.
Received lagged(std::uint64_t skipped) {
    return std::unexpected(BroadcastError{BroadcastError::Kind::lagged, skipped});
}
const Received closed = std::unexpected(BroadcastError{BroadcastError::Kind::closed});

// Takes what the receiver has; when it would wait, the wait is cancelled and
// nothing is taken.
std::optional<Received> receiveReady(boost::asio::io_context& context, BroadcastReceiver<int>& receiver) {
    // The receive runs until it finishes or has to wait.
    auto received = start(context, receiver.receive());
    runReady(context);
    if (received.done()) return received.result();
    // If it would wait, it is cancelled and run out, and must fail with a system_error rather than
    // return a value.
    received.cancel();
    runReady(context);
    EXPECT_THROW(received.result(), boost::system::system_error);
    return std::nullopt;
}

TEST(Broadcast, EveryReceiverSeesEveryValueSentAfterItSubscribed) {
    boost::asio::io_context context;
    // Keeps up to four values.
    BroadcastSender<int> sender(4);
    // The count returned is the number of receivers: 0, then 1, then 2 as each subscribes.
    EXPECT_EQ(sender.send(0), 0u) << "with no receiver the value is dropped";
    auto first = sender.subscribe();
    EXPECT_EQ(sender.send(1), 1u);
    auto second = sender.subscribe();
    EXPECT_EQ(sender.send(2), 2u);

    EXPECT_EQ(receiveReady(context, first), Received(1));
    EXPECT_EQ(receiveReady(context, first), Received(2));
    EXPECT_FALSE(receiveReady(context, first));
    // The second receiver subscribed after 1 was sent, so 2 is its first value.
    EXPECT_EQ(receiveReady(context, second), Received(2));
}

TEST(Broadcast, LaggingReceiverIsToldHowManyItLostAndSkipsToTheNewest) {
    boost::asio::io_context context;
    // Room for only one value. After sends 1 to 4 only 4 is kept, so the receiver learns it missed
    // 3 values.
    BroadcastSender<int> sender(1);
    auto receiver = sender.subscribe();
    for (int value = 1; value <= 4; ++value) sender.send(value);

    EXPECT_EQ(receiveReady(context, receiver), lagged(3));
    EXPECT_EQ(receiveReady(context, receiver), Received(4));
    // Nothing is left, so this wait is cancelled.
    EXPECT_FALSE(receiveReady(context, receiver));
    sender.send(5);
    EXPECT_EQ(receiveReady(context, receiver), Received(5)) << "a cancelled wait loses nothing";
}

TEST(Broadcast, WaitingReceiverWakesOnSendAndEndsWhenTheSenderGoes) {
    boost::asio::io_context context;
    // The sender sits in an optional so the test can destroy it partway through.
    auto sender = std::make_optional<BroadcastSender<int>>(1);
    auto receiver = sender->subscribe();
    auto received = start(context, receiver.receive());
    runReady(context);
    ASSERT_FALSE(received.done());
    sender->send(9);
    runReady(context);
    ASSERT_TRUE(received.done());
    EXPECT_EQ(received.result(), Received(9));

    sender->send(10);
    // 10 was sent before the sender went, so it is still kept for the receiver.
    sender.reset();
    EXPECT_EQ(receiveReady(context, receiver), Received(10)) << "kept values outlive the sender";
    EXPECT_EQ(receiveReady(context, receiver), closed);
}

}  // namespace
}  // namespace tidewell::platform
