#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <vector>

namespace tidewell::platform {

// Wakes one task that waits for a change of state kept elsewhere under a lock.
// Notifications before the wait are remembered and coalesce into one wake-up,
// so "check under the lock, then wait" never misses a change made in between.
class WakeSignal final {
public:
    explicit WakeSignal(const boost::asio::any_io_executor& executor);
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void notify();

    // Cancellable; a cancelled wait leaves a pending notification in place.
    boost::asio::awaitable<void> wait();

private:
    struct Channel;
    std::unique_ptr<Channel> channel_;
};

// The tasks waiting for one change; kept under the owner's lock. A task that
// stopped waiting simply drops its signal.
class WaitingTasks final {
public:
    void add(const std::shared_ptr<WakeSignal>& signal) { waiting_.push_back(signal); }
    void wakeAll();

private:
    std::vector<std::weak_ptr<WakeSignal>> waiting_;
};

}  // namespace tidewell::platform
