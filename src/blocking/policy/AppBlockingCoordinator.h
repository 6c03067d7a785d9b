#pragma once

#include "blocking/apps/AppBlockingControlling.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewell {

// Tells the running-application blocker about the blocked applications only
// when their bundle identifiers differ, in order, from those it was given last;
// a new name, path or date of the same applications is not news to it.
class AppBlockingCoordinator final {
public:
    explicit AppBlockingCoordinator(std::shared_ptr<AppBlockingControlling> controller)
        : controller_(std::move(controller)) {}

    void apply(const std::vector<MacBlockedApp>& blockedApps);

private:
    std::shared_ptr<AppBlockingControlling> controller_;
    std::vector<std::string> lastAppliedBundleIdentifiers_;
};

}  // namespace tidewell
