#pragma once

#include "platform/async/ChannelCapacity.h"
#include "platform/async/ContextShutdown.h"
#include "platform/async/Select.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/query.hpp>

#include <atomic>
#include <cstddef>
#include <exception>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tidewell::platform {

enum class TryReceiveError {
    empty,  // nothing to take yet
    ended,  // every sender is gone and every item has been taken
};

namespace detail {

// The value a sender could not send, handed back to it. Built in place: moved
// through a std::unexpected on its way, GCC 12 takes an error held inside it
// (a TaskError) for one that may be unset (-Wmaybe-uninitialized).
template <typename T>
std::expected<void, T> handedBack(std::type_identity_t<T>&& value) {
    return std::expected<void, T>(std::unexpect, std::move(value));
}

}  // namespace detail

template <typename T>
class ChannelReceiver;

namespace detail {

template <typename T>
struct ChannelState {
    // A null item is the end: it queues behind the last sender's items,
    // because closing the channel could drop items still buffered. (Boxed:
    // with an optional or a variant GCC 12 warns falsely inside Asio.)
    using Item = std::unique_ptr<T>;

    ChannelState(const boost::asio::any_io_executor& executor, std::size_t maxUnread)
        : items(executor, std::numeric_limits<std::size_t>::max()),
          capacity(maxUnread),
          contextGate(
              boost::asio::use_service<ContextShutdown>(boost::asio::query(executor, boost::asio::execution::context))
                  .gate()) {}

    // Puts one item on the channel; false, with the item left as it was, once
    // the channel is closed or its context shuts down.
    bool push(Item& item) {
        const auto pass = contextGate->enter();
        if (!pass) return false;
        if (items.try_send(boost::system::error_code{}, std::move(item))) return true;
        // Asio 1.81 leaves an unbounded channel refusing try_send after its
        // last waiting receive was cancelled, until the next receive starts.
        // A queued send is taken in order by that receive.
        if (!items.is_open()) return false;
        items.async_send(boost::system::error_code{}, std::move(item), boost::asio::detached);
        return true;
    }

    // Constructed first: it registers the channel service before ContextShutdown.
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Item)> items;
    ChannelCapacity capacity;
    std::atomic<std::size_t> senderCount{1};
    const std::shared_ptr<ContextGate> contextGate;
};

}  // namespace detail

// The sending end of a first-in-first-out channel. Copies share the channel;
// the receiver sees the end once the last copy is released.
template <typename T>
class ChannelSender final {
public:
    ChannelSender(const ChannelSender& other) : state_(other.state_) {
        if (state_) ++state_->senderCount;
    }
    ChannelSender(ChannelSender&&) noexcept = default;
    ChannelSender& operator=(ChannelSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~ChannelSender() {
        if (state_ && --state_->senderCount == 0) {
            Item end;
            state_->push(end);
        }
    }

    // Puts the value on the channel without waiting. When the channel is full
    // or its receiver is gone, the value comes back.
    std::expected<void, T> trySend(T value) {
        if (!state_ || !state_->capacity.tryReserve()) return detail::handedBack<T>(std::move(value));
        return put(std::move(value));
    }

    // Waits for room, then puts the value on the channel. False, with the
    // value dropped, when the receiver is gone.
    boost::asio::awaitable<bool> send(T value) {
        if (!state_) co_return false;
        // Kept out of the condition: GCC 12 miscompiles co_await inside || and &&.
        const bool reserved = co_await state_->capacity.reserve();
        if (!reserved) co_return false;
        co_return put(std::move(value)).has_value();
    }

    // The receiver is gone: nothing sent from now on will be taken.
    bool isClosed() const { return !state_ || state_->capacity.isReceiverGone(); }

private:
    template <typename U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> makeChannel(const boost::asio::any_io_executor&,
                                                                       std::size_t);

    using Item = typename detail::ChannelState<T>::Item;

    explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    // With room reserved; fails only when the receiver has just gone.
    std::expected<void, T> put(T value) {
        auto item = std::make_unique<T>(std::move(value));
        if (state_->push(item)) return {};
        state_->capacity.release();
        return detail::handedBack<T>(std::move(*item));
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end. Releasing it closes the channel: senders learn it, and
// items still buffered are dropped.
template <typename T>
class ChannelReceiver final {
public:
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver other) noexcept {
        std::swap(state_, other.state_);
        std::swap(parked_, other.parked_);
        std::swap(end_, other.end_);
        return *this;
    }
    ~ChannelReceiver() {
        if (!state_) return;
        state_->capacity.closeReceiver();
        state_->items.close();
    }

    // The next item, or nothing once every sender is gone and every item taken.
    boost::asio::awaitable<std::optional<T>> receive() {
        if (!parked_ && end_ == End::none) park(co_await state_->items.async_receive(boost::asio::use_awaitable));
        if (parked_) co_return takeParked();
        end_ = End::reported;
        co_return std::nullopt;
    }

    std::expected<T, TryReceiveError> tryReceive() {
        if (!parked_ && end_ == End::none) {
            const bool ready =
                state_->items.try_receive([this](boost::system::error_code, Item item) { park(std::move(item)); });
            if (!ready) return std::unexpected(TryReceiveError::empty);
        }
        if (parked_) return takeParked();
        end_ = End::reported;
        return std::unexpected(TryReceiveError::ended);
    }

    // For waitAny: whether tryReceive already has news (an item or the end).
    bool isReady() const { return parked_ || end_ == End::pending; }

    // For waitAny, started only while not isReady(): completes once tryReceive
    // has news, or when cancelled, and never with an exception, so a cancelled
    // wait costs no throw. An item taken by a wait that was then cancelled is
    // parked, not lost. Once the end has been reported it completes only when
    // cancelled, so an ended channel drops out of the wait by itself.
    auto readyOperation() {
        return state_->items.async_receive(boost::asio::deferred([this](boost::system::error_code error, Item item) {
            if (!error) park(std::move(item));
            return boost::asio::deferred.values(std::exception_ptr());
        }));
    }

    // Completes when tryReceive has news; a cancelled wait returns.
    boost::asio::awaitable<void> waitReady() {
        if (!isReady()) co_await readyOperation()(boost::asio::use_awaitable);
    }

private:
    template <typename U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> makeChannel(const boost::asio::any_io_executor&,
                                                                       std::size_t);

    using Item = typename detail::ChannelState<T>::Item;
    enum class End { none, pending, reported };

    explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void park(Item item) {
        if (!item) {
            end_ = End::pending;
            return;
        }
        parked_.emplace(std::move(*item));
        state_->capacity.release();
    }

    T takeParked() {
        T item = std::move(*parked_);
        parked_.reset();
        return item;
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
    std::optional<T> parked_;  // taken off the channel, not yet handed out
    End end_ = End::none;
};

// A channel whose senders wait while `capacity` items are unread.
template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> makeChannel(const boost::asio::any_io_executor& executor,
                                                            std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>(executor, capacity);
    return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> makeUnboundedChannel(const boost::asio::any_io_executor& executor) {
    return makeChannel<T>(executor, std::numeric_limits<std::size_t>::max());
}

}  // namespace tidewell::platform
