#pragma once

#include "platform/async/MonotonicClock.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace tidewell::platform {

class WakeSignal;

// A clock that moves only when told to; sleepers wake when `advance` reaches
// their deadline. For tests.
class VirtualMonotonicClock final : public MonotonicClock {
public:
    VirtualMonotonicClock() = default;
    VirtualMonotonicClock(const VirtualMonotonicClock&) = delete;
    VirtualMonotonicClock& operator=(const VirtualMonotonicClock&) = delete;

    TimePoint now() const override;
    boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override;

    // Moves the clock forward and wakes every sleeper now due.
    void advance(Duration duration);

    // Tasks currently asleep, so a test can tell that one has reached its sleep.
    std::size_t sleeperCount() const;

private:
    mutable std::mutex mutex_;
    TimePoint now_{};
    std::multimap<TimePoint, std::shared_ptr<WakeSignal>> sleepers_;
};

}  // namespace tidewell::platform
