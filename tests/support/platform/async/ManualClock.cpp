/*
 * Runs actions in virtual time: schedule files each one under its due time and a sequence number,
 * and setNow runs the due ones in key order, moving now to each one's due time first.
 */
#include "support/platform/async/ManualClock.h"

#include <algorithm>

namespace tidewell::platform {

Cancellable ManualClock::schedule(Duration delay, std::function<void()> action) {
    // A negative delay is clamped to zero, so the action is due at once.
    const auto key = std::make_pair(now_ + std::max(delay, Duration::zero()), nextSequence_++);
    pending_->emplace(key, std::move(action));
    // The cancel holds the map only weakly, so a cancel that outlives the clock does nothing.
    return Cancellable{[weakPending = std::weak_ptr(pending_), key] {
        if (auto pending = weakPending.lock()) pending->erase(key);
    }};
}

void ManualClock::advance(Duration duration) {
    setNow(now_ + duration);
}

void ManualClock::setNow(TimePoint instant) {
    // Re-examined after every action: an action may schedule or cancel others.
    while (!pending_->empty() && pending_->begin()->first.first <= instant) {
        auto due = pending_->extract(pending_->begin());
        now_ = due.key().first;
        due.mapped()();
    }
    now_ = instant;
}

}  // namespace tidewell::platform
