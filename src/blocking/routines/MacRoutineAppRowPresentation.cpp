/*
 * Turns the applications chosen for a set of blocklists into display rows. The blocklists are
 * reduced to their identifiers and looked up through `blockedAppsForBlocklistIds`, and each
 * resulting app is paired with an icon path taken from its application path.
 */
#include "blocking/routines/MacRoutineAppRowPresentation.h"

#include <algorithm>
#include <iterator>

#include "platform/foundation/UnicodeText.h"

namespace tidewell {

std::vector<MacBlockedApp> blockedAppsForBlocklists(const std::vector<WebsiteBlocklist>& blocklists,
                                                    const SelectionsByBlocklistId& selections) {
    std::vector<std::string> ids;
    // Only identifiers are passed on, so the sites inside each blocklist play no part in which
    // apps are found.
    std::ranges::transform(blocklists, std::back_inserter(ids), &WebsiteBlocklist::id);
    return blockedAppsForBlocklistIds(ids, selections);
}

std::vector<MacRoutineAppRowPresentation> appRowPresentations(const std::vector<WebsiteBlocklist>& blocklists,
                                                              const SelectionsByBlocklistId& selections) {
    std::vector<MacRoutineAppRowPresentation> rows;
    // The looked-up apps form a temporary vector, so each app can be moved into its row rather
    // than copied.
    for (MacBlockedApp& app : blockedAppsForBlocklists(blocklists, selections)) {
        std::optional<std::string> iconPath;
        if (app.appPath) {
            // A path of only whitespace counts as no path, so the row gets no icon path rather
            // than a blank one.
            if (const auto trimmed = platform::trimmingWhitespaceAndNewlines(*app.appPath); !trimmed.empty()) {
                iconPath = std::string(trimmed);
            }
        }
        rows.push_back({.app = std::move(app), .iconPath = std::move(iconPath)});
    }
    return rows;
}

}  // namespace tidewell
