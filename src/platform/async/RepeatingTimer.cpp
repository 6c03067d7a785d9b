#include "platform/async/RepeatingTimer.h"

namespace tidewell::platform {

namespace {

// The whole multiple of `interval` at or before `instant`.
Clock::TimePoint alignedAtOrBefore(Clock::TimePoint instant, Clock::Duration interval) {
    const Clock::Duration offset = instant.time_since_epoch() % interval;
    return instant - (offset < Clock::Duration::zero() ? offset + interval : offset);
}

}  // namespace

struct RepeatingTimer::State {
    Clock& clock;
    Clock::Duration interval;
    bool aligned;
    Tick tick;
    Cancellable pending;
    bool running = true;
};

RepeatingTimer::RepeatingTimer(Clock& clock, Clock::Duration interval, bool aligned, Tick tick)
    : state_(std::make_shared<State>(
          State{clock, interval, aligned && interval > Clock::Duration::zero(), std::move(tick), {}})) {
    scheduleAfter(state_, clock.now());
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

void RepeatingTimer::scheduleAfter(const std::shared_ptr<State>& state, Clock::TimePoint last) {
    const Clock::TimePoint now = state->clock.now();
    const Clock::TimePoint due =
        state->aligned ? alignedAtOrBefore(last, state->interval) + state->interval : now + state->interval;
    state->pending = state->clock.schedule(due - now, [weakState = std::weak_ptr(state), due] {
        // Held for the whole tick: the callback may destroy the timer that owns this state.
        const auto firing = weakState.lock();
        if (!firing || !firing->running) return;
        Clock::TimePoint instant = firing->clock.now();
        // A tick stands for the instant it was due, unless the clock has since
        // moved a whole interval away from it (a suspended machine, a clock set
        // back): then for the interval the clock is in now.
        if (firing->aligned)
            instant = instant - due < firing->interval && due - instant < firing->interval
                          ? due
                          : alignedAtOrBefore(instant, firing->interval);
        if (!firing->tick(instant)) {
            firing->running = false;
            return;
        }
        if (firing->running) scheduleAfter(firing, instant);
    });
}

}  // namespace tidewell::platform
