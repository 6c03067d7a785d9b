#include "platform/async/RepeatingTimer.h"

namespace tidewell::platform {

struct RepeatingTimer::State {
    Clock& clock;
    Clock::Duration interval;
    bool aligned;
    std::function<bool()> tick;
    Cancellable pending;
    bool running = true;
};

RepeatingTimer::RepeatingTimer(Clock& clock, Clock::Duration interval, bool aligned, std::function<bool()> tick)
    : state_(std::make_shared<State>(State{clock, interval, aligned, std::move(tick), {}})) {
    scheduleNext(state_);
}

RepeatingTimer::~RepeatingTimer() {
    stop();
}

void RepeatingTimer::stop() {
    state_->running = false;
    state_->pending.cancel();
}

bool RepeatingTimer::isRunning() const {
    return state_->running;
}

void RepeatingTimer::scheduleNext(const std::shared_ptr<State>& state) {
    // Aligned, the delay runs to the next whole interval from now, whatever the last tick's lateness.
    const Clock::Duration delay =
        state->aligned && state->interval > Clock::Duration::zero()
            ? state->interval -
                  (state->clock.now().time_since_epoch() % state->interval + state->interval) % state->interval
            : state->interval;
    state->pending = state->clock.schedule(delay, [weakState = std::weak_ptr(state)] {
        // Held for the whole tick: the callback may destroy the timer that owns this state.
        const auto firing = weakState.lock();
        if (!firing || !firing->running) return;
        if (!firing->tick()) {
            firing->running = false;
            return;
        }
        if (firing->running) scheduleNext(firing);
    });
}

}  // namespace tidewell::platform
