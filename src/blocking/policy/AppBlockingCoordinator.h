#pragma once

#include "blocking/apps/AppBlockingControlling.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewell {

// Tells the running-application blocker about the blocked applications only
// when their bundle identifiers differ, in order, from those it was given last,
// or what the entry of one of them names to start it does: the blocker tells
// applications apart by that too, so a launch learnt while blocking runs must
// reach it at once. A new name, path or date of the same applications is not
// news to it.
class AppBlockingCoordinator final {
public:
    explicit AppBlockingCoordinator(std::shared_ptr<AppBlockingControlling> controller)
        : controller_(std::move(controller)) {}

    void apply(const std::vector<MacBlockedApp>& blockedApps);

private:
    using AppliedApp = std::pair<std::string, std::optional<DesktopEntryLaunch>>;

    std::shared_ptr<AppBlockingControlling> controller_;
    std::vector<AppliedApp> lastApplied_;
};

}  // namespace tidewell
