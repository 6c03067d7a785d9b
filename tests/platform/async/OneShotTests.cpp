/*
 * Tests the one-shot pair from makeOneShot. A sender consumed by send hands its single value to a
 * waiting receiver. Destroying the sender without sending wakes the receiver with nullopt. Once
 * the receiver is gone, the sender reports closed and send hands the value back in its error, so a
 * move-only value such as a unique_ptr is not lost.
 */
#include "platform/async/OneShot.h"

#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>

namespace tidewell::platform {
namespace {

using testing::runReady;
using testing::start;

TEST(OneShot, DeliversTheValueToAWaitingReceiver) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeOneShot<std::string>(context.get_executor());
    auto received = start(context, receiver.receive());
    runReady(context);
    ASSERT_FALSE(received.done());

    // send is called on an rvalue, which consumes the sender; true means the value was delivered.
    EXPECT_TRUE(std::move(sender).send("result"));
    runReady(context);
    ASSERT_TRUE(received.done());
    EXPECT_EQ(received.result(), "result");
}

TEST(OneShot, ReceiverLearnsThatTheSenderWasReleasedWithoutSending) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeOneShot<std::string>(context.get_executor());
    auto received = start(context, receiver.receive());
    runReady(context);
    { auto released = std::move(sender); }
    runReady(context);
    ASSERT_TRUE(received.done());
    EXPECT_EQ(received.result(), std::nullopt);
}

TEST(OneShot, ValueComesBackWhenTheReceiverIsGone) {
    boost::asio::io_context context;
    auto [sender, receiver] = makeOneShot<std::unique_ptr<int>>(context.get_executor());
    EXPECT_FALSE(sender.isClosed());
    { auto released = std::move(receiver); }
    EXPECT_TRUE(sender.isClosed());

    auto returned = std::move(sender).send(std::make_unique<int>(42));
    // The falsy result carries the undelivered value as its error, here the pointer to 42.
    ASSERT_FALSE(returned);
    ASSERT_TRUE(returned.error());
    EXPECT_EQ(*returned.error(), 42);
}

}  // namespace
}  // namespace tidewell::platform
