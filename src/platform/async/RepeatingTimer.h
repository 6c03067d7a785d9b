#pragma once

#include "platform/async/Clock.h"

#include <functional>
#include <memory>

namespace tidewell::platform {

// Calls `onTimeout` with its owner every `interval`, the first time one interval
// after it starts; `startAligned` instead ticks on the clock's whole multiples
// of `interval`, so late ticks neither drift nor skip one. It holds the owner weakly: once the owner is gone the timer
// stops for good, so an owner that keeps its timer forms no cycle. Destroying
// the timer stops it, also from inside its own callback.
class RepeatingTimer final {
public:
    template <class Owner>
    static std::unique_ptr<RepeatingTimer> start(Clock& clock, Clock::Duration interval,
                                                 const std::shared_ptr<Owner>& owner,
                                                 std::function<void(Owner&)> onTimeout) {
        return std::unique_ptr<RepeatingTimer>(
            new RepeatingTimer(clock, interval, false, weakly(owner, std::move(onTimeout))));
    }

    template <class Owner>
    static std::unique_ptr<RepeatingTimer> startAligned(Clock& clock, Clock::Duration interval,
                                                        const std::shared_ptr<Owner>& owner,
                                                        std::function<void(Owner&)> onTimeout) {
        return std::unique_ptr<RepeatingTimer>(
            new RepeatingTimer(clock, interval, true, weakly(owner, std::move(onTimeout))));
    }

    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer();

    void stop();
    bool isRunning() const;

private:
    struct State;

    // `tick` answers whether the timer keeps running.
    RepeatingTimer(Clock& clock, Clock::Duration interval, bool aligned, std::function<bool()> tick);

    template <class Owner>
    static std::function<bool()> weakly(const std::shared_ptr<Owner>& owner, std::function<void(Owner&)> onTimeout) {
        return [weakOwner = std::weak_ptr<Owner>(owner), onTimeout = std::move(onTimeout)] {
            const auto strongOwner = weakOwner.lock();
            if (!strongOwner) return false;
            onTimeout(*strongOwner);
            return true;
        };
    }

    static void scheduleNext(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace tidewell::platform
