#include "platform/async/Channel.h"
#include "platform/async/WakeSignal.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>

namespace tidewell::platform {
namespace {

// Each task holds a share of the flag, so its count tells how many tasks are
// left; a task that resumes sets it.
using Resumed = std::shared_ptr<bool>;

boost::asio::awaitable<void> receiveOnce(ChannelReceiver<int> receiver, Resumed resumed) {
    (void)co_await receiver.receive();
    *resumed = true;
}

// Holds the only sender of another task's channel while it waits forever.
boost::asio::awaitable<void> holdSenderAndWait([[maybe_unused]] ChannelSender<int> other,
                                               [[maybe_unused]] ChannelSender<int> own, ChannelReceiver<int> receiver,
                                               Resumed resumed) {
    (void)co_await receiver.receive();
    *resumed = true;
}

boost::asio::awaitable<void> waitForWake(std::shared_ptr<WakeSignal> signal, Resumed resumed) {
    co_await signal->wait();
    *resumed = true;
}

// Holds the last reference to a signal another task waits on.
boost::asio::awaitable<void> notifyOnDestruction(std::shared_ptr<WakeSignal> signal,
                                                 [[maybe_unused]] ChannelSender<int> own, ChannelReceiver<int> receiver,
                                                 Resumed resumed) {
    struct NotifyOnExit {
        std::shared_ptr<WakeSignal> signal;
        ~NotifyOnExit() { signal->notify(); }
    } const notify{std::move(signal)};
    (void)co_await receiver.receive();
    *resumed = true;
}

// A context destroys its pending tasks in an order of its own. A task whose
// destruction sends to, or wakes, a task already destroyed must find nobody
// there, rather than complete an operation that no longer exists.
TEST(ContextShutdown, TasksDestroyedWithTheirContextSendAndWakeNothing) {
    auto context = std::make_unique<boost::asio::io_context>();
    auto resumed = std::make_shared<bool>(false);
    {
        auto [sender, receiver] = makeUnboundedChannel<int>(context->get_executor());
        boost::asio::co_spawn(*context, receiveOnce(std::move(receiver), resumed), boost::asio::detached);
        auto [ownSender, ownReceiver] = makeUnboundedChannel<int>(context->get_executor());
        boost::asio::co_spawn(
            *context, holdSenderAndWait(std::move(sender), std::move(ownSender), std::move(ownReceiver), resumed),
            boost::asio::detached);

        auto signal = std::make_shared<WakeSignal>(context->get_executor());
        boost::asio::co_spawn(*context, waitForWake(signal, resumed), boost::asio::detached);
        auto [lastSender, lastReceiver] = makeUnboundedChannel<int>(context->get_executor());
        boost::asio::co_spawn(
            *context, notifyOnDestruction(std::move(signal), std::move(lastSender), std::move(lastReceiver), resumed),
            boost::asio::detached);
    }
    context->poll();
    EXPECT_EQ(resumed.use_count(), 5);  // all four tasks wait
    context.reset();
    EXPECT_EQ(resumed.use_count(), 1);  // each went with its context
    EXPECT_FALSE(*resumed);
}

}  // namespace
}  // namespace tidewell::platform
