#pragma once

#include <optional>
#include <string>
#include <vector>

#include "blocking/apps/BlockedApps.h"
#include "blocking/apps/MacBlockedApp.h"
#include "blocking/records/WebsiteBlocklist.h"

namespace tidewell {

// A chosen application as a row shows it; identified by its bundle identifier.
struct MacRoutineAppRowPresentation {
    MacBlockedApp app;
    std::optional<std::string> iconPath{};  // the trimmed application path, absent when blank

    bool operator==(const MacRoutineAppRowPresentation&) const = default;
};

// The applications chosen on this computer for the blocklists, each once, in display-name order.
std::vector<MacBlockedApp> blockedAppsForBlocklists(const std::vector<WebsiteBlocklist>& blocklists,
                                                    const SelectionsByBlocklistId& selections);

std::vector<MacRoutineAppRowPresentation> appRowPresentations(const std::vector<WebsiteBlocklist>& blocklists,
                                                              const SelectionsByBlocklistId& selections);

}  // namespace tidewell
