#pragma once

#include "blocking/apps/MacBlockedApp.h"

#include <string>
#include <vector>

namespace tidewell {

// The applications enforced right now, with the blocklists that chose them.
struct AppBlockingEnforcementState {
    std::vector<std::string> activeBlocklistIds;
    std::vector<MacBlockedApp> blockedApps;  // one per bundle identifier, in display-name order

    static AppBlockingEnforcementState empty() { return {}; }

    bool operator==(const AppBlockingEnforcementState&) const = default;
};

}  // namespace tidewell
