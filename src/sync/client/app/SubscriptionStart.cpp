/*
 * Holds a single outcome: the first fulfil stores it and runs every queued callback, later ones
 * are ignored.
 */
#include "sync/client/app/SubscriptionStart.h"

namespace tidewell::sync {

void SubscriptionStart::fulfil(Outcome outcome) {
    std::vector<std::function<void(const Outcome&)>> waiting;
    {
        std::lock_guard lock(mutex_);
        if (outcome_) return;
        outcome_.emplace(std::move(outcome));
        waiting.swap(waiting_);
    }
    // Runs outside the lock so that a callback may call whenFulfilled again.
    for (auto& onOutcome : waiting) onOutcome(*outcome_);
}

void SubscriptionStart::whenFulfilled(std::function<void(const Outcome&)> onOutcome) {
    {
        std::lock_guard lock(mutex_);
        if (!outcome_) {
            waiting_.push_back(std::move(onOutcome));
            return;
        }
    }
    onOutcome(*outcome_);
}

}  // namespace tidewell::sync
