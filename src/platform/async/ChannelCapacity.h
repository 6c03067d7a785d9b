#pragma once

#include "platform/async/WakeSignal.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <mutex>

namespace tidewell::platform {

// Counts a channel's unread items against its capacity, so that senders wait
// for room. Asio's channel can hold senders back itself, but closing it then
// leaves a waiting sender hanging, and cancelling after closing is undefined;
// room is therefore counted here and the channel itself is never full.
class ChannelCapacity final {
public:
    explicit ChannelCapacity(std::size_t capacity) : capacity_(capacity) {}

    // Takes room for one item; false when there is none or the receiver is gone.
    bool tryReserve();

    // Waits for room and takes it; false when the receiver is gone.
    boost::asio::awaitable<bool> reserve();

    // An item was taken, or room taken was not used.
    void release();

    // The receiver is gone: waiting senders give up.
    void closeReceiver();

    bool isReceiverGone() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::size_t used_ = 0;
    bool receiverGone_ = false;
    WaitingTasks waitingSenders_;
};

}  // namespace tidewell::platform
