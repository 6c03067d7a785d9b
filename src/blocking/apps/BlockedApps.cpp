/*
 * Merges the applications chosen across blocklists into one list. The selections of each named
 * blocklist are concatenated, the first record of each bundle identifier is kept, and the result
 * is sorted by locale collation.
 */
#include "blocking/apps/BlockedApps.h"

#include "platform/foundation/LocalizedCollation.h"

#include <set>

namespace tidewell {

void sortByDisplayName(std::vector<MacBlockedApp>& apps) {
    platform::LocalizedCollation::current().stableSort(apps, &MacBlockedApp::displayName);
}

std::vector<MacBlockedApp> uniqueBlockedApps(const std::vector<MacBlockedApp>& apps) {
    std::set<std::string_view> seen;
    std::vector<MacBlockedApp> unique;
    for (const auto& app : apps) {
        // The set holds views into the records of apps, which outlives it. A repeated identifier
        // fails to insert, so only its first record is kept.
        if (seen.insert(app.bundleIdentifier).second) unique.push_back(app);
    }
    sortByDisplayName(unique);
    return unique;
}

std::vector<MacBlockedApp> blockedAppsForBlocklistIds(const std::vector<std::string>& blocklistIds,
                                                      const SelectionsByBlocklistId& selections) {
    std::vector<MacBlockedApp> chosen;
    for (const auto& blocklistId : blocklistIds) {
        if (const auto found = selections.find(blocklistId); found != selections.end()) {
            chosen.insert(chosen.end(), found->second.begin(), found->second.end());
        }
    }
    return uniqueBlockedApps(chosen);
}

}  // namespace tidewell
