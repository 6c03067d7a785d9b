#include "blocking/policy/AppBlockingCoordinator.h"

namespace tidewell {

void AppBlockingCoordinator::apply(const std::vector<MacBlockedApp>& blockedApps) {
    std::vector<std::string> bundleIdentifiers;
    bundleIdentifiers.reserve(blockedApps.size());
    for (const auto& app : blockedApps) bundleIdentifiers.push_back(app.bundleIdentifier);
    if (bundleIdentifiers == lastAppliedBundleIdentifiers_) return;
    lastAppliedBundleIdentifiers_ = std::move(bundleIdentifiers);
    controller_->apply(blockedApps);
}

}  // namespace tidewell
