#include "platform/async/WakeSignal.h"

#include "platform/async/ContextShutdown.h"

#include <boost/asio/detached.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

struct WakeSignal::Channel {
    explicit Channel(const boost::asio::any_io_executor& executor)
        : channel(executor, 1),
          contextGate(
              boost::asio::use_service<ContextShutdown>(boost::asio::query(executor, boost::asio::execution::context))
                  .gate()) {}

    // Constructed first: it registers the channel service before ContextShutdown.
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel;
    const std::shared_ptr<ContextGate> contextGate;
};

WakeSignal::WakeSignal(const boost::asio::any_io_executor& executor) : channel_(std::make_unique<Channel>(executor)) {}

WakeSignal::~WakeSignal() = default;

void WakeSignal::notify() {
    // Nobody is woken while the context destroys its tasks.
    const auto pass = channel_->contextGate->enter();
    if (!pass) return;
    auto& channel = channel_->channel;
    // A full buffer (ready to receive) already holds a wake-up.
    if (channel.try_send(boost::system::error_code{}) || channel.ready() || !channel.is_open()) return;
    // Asio 1.81 also refuses try_send on an empty buffer once the only wait
    // was cancelled, until the next wait starts; a queued send wakes that wait.
    channel.async_send(boost::system::error_code{}, boost::asio::detached);
}

boost::asio::awaitable<void> WakeSignal::wait() {
    co_await channel_->channel.async_receive(boost::asio::use_awaitable);
}

void WaitingTasks::wakeAll() {
    for (const auto& weak : waiting_) {
        if (auto signal = weak.lock()) signal->notify();
    }
    waiting_.clear();
}

}  // namespace tidewell::platform
