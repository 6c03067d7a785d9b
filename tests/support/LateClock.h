#pragma once

#include "platform/async/Clock.h"
#include "support/platform/async/ManualClock.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace tidewell::testing {

// A manual clock whose timers fire late, as a loaded machine's do: each
// scheduled action by the next of `latenesses`, round and round.
class LateClock final : public platform::Clock {
public:
    LateClock(platform::ManualClock& clock, std::vector<Duration> latenesses)
        : clock_(clock),
          latenesses_(std::move(latenesses)) {}

    TimePoint now() const override { return clock_.now(); }
    platform::Cancellable schedule(Duration delay, std::function<void()> action) override {
        const Duration lateness = latenesses_[next_++ % latenesses_.size()];
        return clock_.schedule(delay + lateness, std::move(action));
    }

private:
    platform::ManualClock& clock_;
    std::vector<Duration> latenesses_;
    std::size_t next_ = 0;
};

}  // namespace tidewell::testing
