#pragma once

#include "platform/async/WakeSignal.h"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>

namespace tidewell::platform {

struct BroadcastError {
    enum class Kind {
        lagged,  // the receiver fell behind; `skipped` values are lost to it
        closed,  // the sender is gone and every kept value has been taken
    };
    Kind kind = Kind::closed;
    std::uint64_t skipped = 0;

    friend bool operator==(const BroadcastError&, const BroadcastError&) = default;
};

template <typename T>
class BroadcastReceiver;

namespace detail {

template <typename T>
struct BroadcastState {
    explicit BroadcastState(std::size_t keptCount) : capacity(keptCount) {}

    std::mutex mutex;
    const std::size_t capacity;
    std::deque<T> kept;              // the newest values, oldest first
    std::uint64_t nextSequence = 0;  // sequence number of the next value sent
    std::size_t receiverCount = 0;
    bool senderGone = false;
    WaitingTasks waitingReceivers;

    std::uint64_t oldestKeptSequence() const { return nextSequence - kept.size(); }
};

}  // namespace detail

// Sends every value to each receiver subscribed at the time; keeps only the
// newest `capacity` values, so a slow receiver skips ahead and is told so.
template <typename T>
class BroadcastSender final {
public:
    explicit BroadcastSender(std::size_t capacity) : state_(std::make_shared<detail::BroadcastState<T>>(capacity)) {}
    BroadcastSender(BroadcastSender&&) noexcept = default;
    BroadcastSender& operator=(BroadcastSender&&) noexcept = default;
    ~BroadcastSender() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->senderGone = true;
        state_->waitingReceivers.wakeAll();
    }

    // The number of receivers that will see the value; with none, the value
    // is dropped.
    std::size_t send(T value) {
        std::lock_guard lock(state_->mutex);
        if (state_->receiverCount == 0) return 0;
        state_->kept.push_back(std::move(value));
        if (state_->kept.size() > state_->capacity) state_->kept.pop_front();
        ++state_->nextSequence;
        state_->waitingReceivers.wakeAll();
        return state_->receiverCount;
    }

    // A receiver of every value sent from now on.
    BroadcastReceiver<T> subscribe() { return BroadcastReceiver<T>(state_); }

private:
    std::shared_ptr<detail::BroadcastState<T>> state_;
};

template <typename T>
class BroadcastReceiver final {
public:
    BroadcastReceiver(BroadcastReceiver&& other) noexcept
        : state_(std::move(other.state_)),
          signal_(std::move(other.signal_)),
          next_(other.next_) {}
    BroadcastReceiver& operator=(BroadcastReceiver&&) = delete;
    ~BroadcastReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        --state_->receiverCount;
    }

    // The next value; or `lagged` with the number of values lost, after which
    // the oldest kept value comes next; or `closed`.
    boost::asio::awaitable<std::expected<T, BroadcastError>> receive() {
        if (!signal_) signal_ = std::make_shared<WakeSignal>(co_await boost::asio::this_coro::executor);
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                const std::uint64_t oldest = state_->oldestKeptSequence();
                if (next_ < oldest) {
                    const std::uint64_t skipped = oldest - next_;
                    next_ = oldest;
                    co_return std::unexpected(BroadcastError{BroadcastError::Kind::lagged, skipped});
                }
                if (next_ < state_->nextSequence) {
                    co_return state_->kept[static_cast<std::size_t>(next_++ - oldest)];
                }
                if (state_->senderGone) co_return std::unexpected(BroadcastError{BroadcastError::Kind::closed});
                state_->waitingReceivers.add(signal_);
            }
            co_await signal_->wait();
        }
    }

private:
    friend class BroadcastSender<T>;

    explicit BroadcastReceiver(std::shared_ptr<detail::BroadcastState<T>> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->receiverCount;
        next_ = state_->nextSequence;
    }

    std::shared_ptr<detail::BroadcastState<T>> state_;
    std::shared_ptr<WakeSignal> signal_;
    std::uint64_t next_ = 0;
};

}  // namespace tidewell::platform
