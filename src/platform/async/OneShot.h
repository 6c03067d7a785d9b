#pragma once

#include "platform/async/Channel.h"

#include <expected>
#include <optional>
#include <utility>

namespace tidewell::platform {

// The receiving end of a one-shot: `receive()` yields the value, or nothing
// when the sender was released without sending.
template <typename T>
using OneShotReceiver = ChannelReceiver<T>;

template <typename T>
class OneShotSender final {
public:
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&&) noexcept = default;

    // Hands the value over and spends the sender. When the receiver is gone,
    // the value comes back.
    std::expected<void, T> send(T value) && {
        auto sender = std::exchange(sender_, std::nullopt);
        if (!sender) return detail::handedBack<T>(std::move(value));
        return sender->trySend(std::move(value));
    }

    bool isClosed() const { return !sender_ || sender_->isClosed(); }

private:
    template <typename U>
    friend std::pair<OneShotSender<U>, OneShotReceiver<U>> makeOneShot(const boost::asio::any_io_executor&);

    explicit OneShotSender(ChannelSender<T> sender) : sender_(std::move(sender)) {}

    std::optional<ChannelSender<T>> sender_;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> makeOneShot(const boost::asio::any_io_executor& executor) {
    auto [sender, receiver] = makeChannel<T>(executor, 1);
    return {OneShotSender<T>(std::move(sender)), std::move(receiver)};
}

}  // namespace tidewell::platform
