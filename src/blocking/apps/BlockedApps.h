#pragma once

#include "blocking/apps/MacBlockedApp.h"

#include <map>
#include <string>
#include <vector>

namespace tidewell {

// The applications chosen on this computer, by blocklist identifier.
using SelectionsByBlocklistId = std::map<std::string, std::vector<MacBlockedApp>, std::less<>>;

// Sorts by display name in the user's locale, ignoring case; equal names keep their order.
void sortByDisplayName(std::vector<MacBlockedApp>& apps);

// The first record of each bundle identifier, in display-name order.
std::vector<MacBlockedApp> uniqueBlockedApps(const std::vector<MacBlockedApp>& apps);

// The applications of those blocklists, each once, as recorded in the first
// blocklist (in the identifiers' order) that holds it; in display-name order.
std::vector<MacBlockedApp> blockedAppsForBlocklistIds(const std::vector<std::string>& blocklistIds,
                                                      const SelectionsByBlocklistId& selections);

}  // namespace tidewell
