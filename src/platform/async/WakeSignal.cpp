#include "platform/async/WakeSignal.h"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

struct WakeSignal::Channel {
    explicit Channel(const boost::asio::any_io_executor& executor) : channel(executor, 1) {}

    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel;
};

WakeSignal::WakeSignal(const boost::asio::any_io_executor& executor) : channel_(std::make_unique<Channel>(executor)) {}

WakeSignal::~WakeSignal() = default;

void WakeSignal::notify() {
    // A full buffer already holds a wake-up.
    channel_->channel.try_send(boost::system::error_code{});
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
