#include "platform/async/RepeatingTimer.h"

namespace tidewell::platform {

struct RepeatingTimer::State {
    Clock& clock;
    Clock::Duration interval;
    std::function<bool()> tick;
    Cancellable pending;
    bool running = true;
};

RepeatingTimer::RepeatingTimer(Clock& clock, Clock::Duration interval, std::function<bool()> tick)
    : state_(std::make_shared<State>(State{clock, interval, std::move(tick), {}})) {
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
    state->pending = state->clock.schedule(state->interval, [weakState = std::weak_ptr(state)] {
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
