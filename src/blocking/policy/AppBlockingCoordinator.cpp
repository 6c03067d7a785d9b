/*
 * Forwards the apps to the controller only when their ordered bundle identifier and launch pairs
 * change; a first empty list matches and is dropped.
 */
#include "blocking/policy/AppBlockingCoordinator.h"

namespace tidewell {

void AppBlockingCoordinator::apply(const std::vector<MacBlockedApp>& blockedApps) {
    std::vector<AppliedApp> applied;
    applied.reserve(blockedApps.size());
    for (const auto& app : blockedApps) applied.emplace_back(app.bundleIdentifier, app.launch);
    if (applied == lastApplied_) return;
    lastApplied_ = std::move(applied);
    controller_->apply(blockedApps);
}

}  // namespace tidewell
