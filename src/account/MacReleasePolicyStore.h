/*
 * Holds the update banner's state for the popover as published properties. A release policy
 * observer feeds apply, which checks each policy against the running build and whether the updater
 * can start. Dismissed builds are remembered only in memory, for the store's lifetime.
 */
#pragma once

#include "account/MacReleasePolicyObserving.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tidewell {

// The update state the popover's banner shows, kept from the release policy.
// Confined to the main thread.
class MacReleasePolicyStore final : public platform::ObservableObject,
                                    public std::enable_shared_from_this<MacReleasePolicyStore> {
public:
    static constexpr const char* defaultUpdateMessage =
        "A newer Tidewell for Mac is ready. Update when you have a minute.";

    MacReleasePolicyStore(std::shared_ptr<const MacReleasePolicyObserving> observer, std::string currentBuild,
                          std::function<bool()> canStartUpdater);

    platform::Published<MacUpdateState> updateState{*this, MacUpdateState::current};
    platform::Published<std::string> updateMessage{*this, defaultUpdateMessage};

    void startObserving();
    void apply(const MacReleasePolicyResult& result);
    void dismissAvailableUpdate();

private:
    std::shared_ptr<const MacReleasePolicyObserving> observer_;
    std::string currentBuild_;
    // Called on every apply, so each state reflects whether the updater could start when that
    // policy arrived.
    std::function<bool()> canStartUpdater_;
    std::shared_ptr<FocusSessionObservation> observation_;
    // The transparent comparator allows lookups by any string-like key, and the set keeps each
    // dismissed build once.
    std::set<std::string, std::less<>> dismissedAvailableBuilds_;
    // Set only by a received policy. The state can be available only after apply has set this, so
    // a dismissal always has a build to record.
    std::optional<std::string> latestAvailableBuild_;
};

}  // namespace tidewell
