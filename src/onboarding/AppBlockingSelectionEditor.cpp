/*
 * Removes one application record from whichever of the given blocklists hold an identical record,
 * and returns the outcome of only the last removal attempted.
 */
#include "onboarding/AppBlockingSelectionEditor.h"

#include <algorithm>

namespace tidewell {

std::optional<std::expected<void, std::string>> removeAppFromEqualEntries(
    const std::vector<WebsiteBlocklist>& blocklists, MacAppBlockingSelectionStore& selectionStore,
    const MacBlockedApp& app) {
    std::optional<std::expected<void, std::string>> last;
    for (const auto& blocklist : blocklists) {
        const auto apps = selectionStore.apps(blocklist.id);
        if (std::ranges::find(apps, app) == apps.end()) continue;
        if (auto removed = selectionStore.remove(app.bundleIdentifier, blocklist.id); removed) {
            // A later success overwrites an earlier failure, and the reverse, so only the last
            // matching blocklist's outcome reaches the caller.
            last.emplace();
        } else {
            last.emplace(std::unexpected(removed.error().description));
        }
    }
    return last;
}

}  // namespace tidewell
