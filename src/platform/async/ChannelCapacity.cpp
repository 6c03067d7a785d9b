/*
 * Counts reserved room against a fixed capacity under one mutex. A sender that finds no room
 * registers a WakeSignal. It is woken by every release or by the receiver closing, then checks
 * again.
 */
#include "platform/async/ChannelCapacity.h"

#include <boost/asio/this_coro.hpp>

namespace tidewell::platform {

bool ChannelCapacity::tryReserve() {
    std::lock_guard lock(mutex_);
    if (receiverGone_ || used_ >= capacity_) return false;
    ++used_;
    return true;
}

boost::asio::awaitable<bool> ChannelCapacity::reserve() {
    // A signal is a channel of its own: made only once the sender has to
    // wait, since most sends find room.
    std::shared_ptr<WakeSignal> signal;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (receiverGone_) co_return false;
            if (used_ < capacity_) {
                ++used_;
                co_return true;
            }
            // On the first pass without room the signal is only made, and the loop reads the count
            // again before registering it. A release in between is therefore not missed.
            if (signal) waitingSenders_.add(signal);
        }
        if (signal) {
            co_await signal->wait();
        } else {
            signal = std::make_shared<WakeSignal>(co_await boost::asio::this_coro::executor);
        }
    }
}

void ChannelCapacity::release() {
    std::lock_guard lock(mutex_);
    --used_;
    // Every waiter is woken, not one. Each rechecks under the lock, and any that still find no
    // room register again.
    waitingSenders_.wakeAll();
}

void ChannelCapacity::closeReceiver() {
    std::lock_guard lock(mutex_);
    receiverGone_ = true;
    waitingSenders_.wakeAll();
}

bool ChannelCapacity::isReceiverGone() const {
    std::lock_guard lock(mutex_);
    return receiverGone_;
}

}  // namespace tidewell::platform
