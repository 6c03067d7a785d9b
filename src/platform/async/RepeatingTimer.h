#pragma once

#include "platform/async/Clock.h"

#include <functional>
#include <memory>
#include <optional>

namespace tidewell::platform {

// Calls `onTimeout` with its owner every `interval`, the first time one interval
// after it starts. It holds the owner weakly: once the owner is gone the timer
// stops for good, so an owner that keeps its timer forms no cycle. Destroying
// the timer stops it, also from inside its own callback.
class RepeatingTimer final {
public:
    template <class Owner>
    static std::unique_ptr<RepeatingTimer> start(Clock& clock, Clock::Duration interval,
                                                 const std::shared_ptr<Owner>& owner,
                                                 std::function<void(Owner&)> onTimeout) {
        return std::unique_ptr<RepeatingTimer>(new RepeatingTimer(
            clock, interval, false,
            weakly<Owner>(owner,
                          [onTimeout = std::move(onTimeout)](Owner& held, Clock::TimePoint) { onTimeout(held); })));
    }

    // Ticks on the clock's whole multiples of `interval` instead, handing each
    // tick its own instant: a tick that fires late neither moves the next one
    // nor reads a later time than it stands for, so none drifts or is skipped.
    template <class Owner>
    static std::unique_ptr<RepeatingTimer> startAligned(Clock& clock, Clock::Duration interval,
                                                        const std::shared_ptr<Owner>& owner,
                                                        std::function<void(Owner&, Clock::TimePoint)> onTimeout) {
        return std::unique_ptr<RepeatingTimer>(
            new RepeatingTimer(clock, interval, true, weakly<Owner>(owner, std::move(onTimeout))));
    }

    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer();

    void stop();
    bool isRunning() const;

private:
    struct State;
    // `tick` takes the tick's instant and answers whether the timer keeps running.
    using Tick = std::function<bool(Clock::TimePoint)>;

    RepeatingTimer(Clock& clock, Clock::Duration interval, bool aligned, Tick tick);

    template <class Owner>
    static Tick weakly(const std::shared_ptr<Owner>& owner, std::function<void(Owner&, Clock::TimePoint)> onTimeout) {
        return [weakOwner = std::weak_ptr<Owner>(owner), onTimeout = std::move(onTimeout)](Clock::TimePoint instant) {
            const auto strongOwner = weakOwner.lock();
            if (!strongOwner) return false;
            onTimeout(*strongOwner, instant);
            return true;
        };
    }

    static void scheduleAfter(const std::shared_ptr<State>& state, Clock::TimePoint last);

    std::shared_ptr<State> state_;
};

}  // namespace tidewell::platform
