/*
 * Checks that a SubscriptionHandle turns cancel() into at most one signal on a one-shot channel.
 * The receiver's tryReceive yields a value once the Cancel is sent, and reports ended once the
 * sender is gone. Three cases leave cancel() with nothing to deliver: releasing the handle,
 * calling disconnect() first, and losing the receiver. In the last case it still must not throw.
 */
#include "sync/client/mobile/subscription_handle.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <thread>
#include <vector>

namespace tidewell::sync {
namespace {

using platform::TryReceiveError;

TEST(SubscriptionHandle, CancelSignalsOnceHoweverOftenItIsCalled) {
    boost::asio::io_context context;
    auto [sender, receiver] = platform::makeOneShot<SubscriptionHandle::Cancel>(context.get_executor());
    SubscriptionHandle handle(std::move(sender));

    std::vector<std::jthread> cancellers;
    // Four threads race to cancel the same handle; clear() destroys the jthreads, which joins them
    // before the receiver is read.
    for (int index = 0; index < 4; ++index) cancellers.emplace_back([&handle] { handle.cancel(); });
    cancellers.clear();

    // Exactly one Cancel arrives, and the channel then reads as ended rather than merely empty.
    EXPECT_TRUE(receiver.tryReceive().has_value());
    EXPECT_EQ(receiver.tryReceive(), std::unexpected(TryReceiveError::ended));
}

TEST(SubscriptionHandle, ReleaseWithoutCancelEndsTheReceiverWithoutASignal) {
    boost::asio::io_context context;
    auto [sender, receiver] = platform::makeOneShot<SubscriptionHandle::Cancel>(context.get_executor());
    // reset() destroys the handle without calling cancel(); the receiver then sees its sender end
    // with no value.
    std::make_unique<SubscriptionHandle>(std::move(sender)).reset();

    EXPECT_EQ(receiver.tryReceive(), std::unexpected(TryReceiveError::ended));
}

// Once the client has let the handle go, or the forwarder has gone, a cancel
// is not sent: the forwarder, if still there, sees its sender end unsignalled.
TEST(SubscriptionHandle, CancelAfterDisconnectingOrOnceTheForwarderIsGoneSendsNothing) {
    boost::asio::io_context context;
    auto [sender, receiver] = platform::makeOneShot<SubscriptionHandle::Cancel>(context.get_executor());
    SubscriptionHandle disconnected(std::move(sender));
    // After disconnect(), the later cancel() delivers nothing and the receiver reads as ended.
    disconnected.disconnect();
    disconnected.cancel();
    EXPECT_EQ(receiver.tryReceive(), std::unexpected(TryReceiveError::ended));

    auto [orphanedSender, goneReceiver] = platform::makeOneShot<SubscriptionHandle::Cancel>(context.get_executor());
    SubscriptionHandle orphaned(std::move(orphanedSender));
    { auto gone = std::move(goneReceiver); }
    // The receiver was destroyed in the block above; cancel() must not throw on that channel,
    // either the first time or the second.
    EXPECT_NO_THROW(orphaned.cancel());
    EXPECT_NO_THROW(orphaned.cancel());
}

}  // namespace
}  // namespace tidewell::sync
