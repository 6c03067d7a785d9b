/*
 * Keeps the store's published banner state in step with the release policy stream. startObserving
 * subscribes, apply turns each result into a state and a message, and dismissAvailableUpdate hides
 * an optional update for one build.
 */
#include "account/MacReleasePolicyStore.h"

namespace tidewell {

MacReleasePolicyStore::MacReleasePolicyStore(std::shared_ptr<const MacReleasePolicyObserving> observer,
                                             std::string currentBuild, std::function<bool()> canStartUpdater)
    : observer_(std::move(observer)),
      currentBuild_(std::move(currentBuild)),
      canStartUpdater_(std::move(canStartUpdater)) {}

void MacReleasePolicyStore::startObserving() {
    // Cancelling the previous observation first means a second call never leaves two streams
    // writing the same state.
    if (observation_) observation_->cancel();
    // The callback holds the store weakly, so a result that arrives after the store is destroyed
    // is dropped. If the store is not owned by a shared_ptr, the weak pointer is empty and every
    // result is dropped.
    observation_ = observer_->observeMacReleasePolicy([weakStore = weak_from_this()](MacReleasePolicyResult result) {
        if (auto store = weakStore.lock()) store->apply(result);
    });
}

void MacReleasePolicyStore::apply(const MacReleasePolicyResult& result) {
    // A failed result or an absent policy only resets the state to current; the last message and
    // latest build stay as they were.
    if (!result || !*result) {
        updateState = MacUpdateState::current;
        return;
    }
    const MacReleasePolicy& policy = **result;
    updateMessage = policy.updateMessage;
    latestAvailableBuild_ = policy.latestBuild;
    MacUpdateState state = policy.updateState(currentBuild_, canStartUpdater_());
    // Only an optional update can be suppressed, and only for the exact build that was dismissed.
    // A newer latestBuild shows again, and a required one always shows.
    if (state == MacUpdateState::available && dismissedAvailableBuilds_.contains(policy.latestBuild)) {
        state = MacUpdateState::current;
    }
    updateState = state;
}

void MacReleasePolicyStore::dismissAvailableUpdate() {
    if (*updateState != MacUpdateState::available) return;
    if (latestAvailableBuild_) dismissedAvailableBuilds_.insert(*latestAvailableBuild_);
    updateState = MacUpdateState::current;
}

}  // namespace tidewell
