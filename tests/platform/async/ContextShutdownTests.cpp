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

boost::asio::awaitable<void> receiveOnce(ChannelReceiver<int> receiver) {
    (void)co_await receiver.receive();
}

// Holds the only sender of another task's channel while it waits forever.
boost::asio::awaitable<void> holdSenderAndWait([[maybe_unused]] ChannelSender<int> other,
                                               [[maybe_unused]] ChannelSender<int> own, ChannelReceiver<int> receiver) {
    (void)co_await receiver.receive();
}

boost::asio::awaitable<void> waitForWake(std::shared_ptr<WakeSignal> signal) {
    co_await signal->wait();
}

// Holds the last reference to a signal another task waits on.
boost::asio::awaitable<void> notifyOnDestruction(std::shared_ptr<WakeSignal> signal,
                                                 [[maybe_unused]] ChannelSender<int> own,
                                                 ChannelReceiver<int> receiver) {
    struct NotifyOnExit {
        std::shared_ptr<WakeSignal> signal;
        ~NotifyOnExit() { signal->notify(); }
    } const notify{std::move(signal)};
    (void)co_await receiver.receive();
}

// A context destroys its pending tasks in an order of its own. A task whose
// destruction sends to, or wakes, a task already destroyed must find nobody
// there, rather than complete an operation that no longer exists.
TEST(ContextShutdown, TasksDestroyedWithTheirContextSendAndWakeNothing) {
    auto context = std::make_unique<boost::asio::io_context>();
    {
        auto [sender, receiver] = makeUnboundedChannel<int>(context->get_executor());
        boost::asio::co_spawn(*context, receiveOnce(std::move(receiver)), boost::asio::detached);
        auto [ownSender, ownReceiver] = makeUnboundedChannel<int>(context->get_executor());
        boost::asio::co_spawn(*context,
                              holdSenderAndWait(std::move(sender), std::move(ownSender), std::move(ownReceiver)),
                              boost::asio::detached);

        auto signal = std::make_shared<WakeSignal>(context->get_executor());
        boost::asio::co_spawn(*context, waitForWake(signal), boost::asio::detached);
        auto [lastSender, lastReceiver] = makeUnboundedChannel<int>(context->get_executor());
        boost::asio::co_spawn(*context,
                              notifyOnDestruction(std::move(signal), std::move(lastSender), std::move(lastReceiver)),
                              boost::asio::detached);
    }
    context->poll();
    context.reset();
}

}  // namespace
}  // namespace tidewell::platform
