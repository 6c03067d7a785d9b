/*
 * Decides how the picker shows one installed application and narrows the picker's list to a search
 * text.
 */
#include "blocking/apps/MacInstalledApp.h"

#include "blocking/apps/AppBlockingValidation.h"
#include "platform/foundation/LocalizedSearch.h"

#include <algorithm>

namespace tidewell {

MacAppBlockingPickerState MacInstalledApp::pickerState(
    const std::set<std::string, std::less<>>& selectedBundleIdentifiers,
    const std::optional<std::string>& ownBundleIdentifier) const {
    // Selection is checked first, so a chosen application shows as selected even where validation
    // would refuse it.
    if (selectedBundleIdentifiers.contains(bundleIdentifier)) return MacAppBlockingPickerState::selected();
    if (const auto valid = validateAppForBlocking(bundleIdentifier, displayName, appURL, ownBundleIdentifier); !valid)
        return MacAppBlockingPickerState::unavailable(valid.error().errorDescription());
    return MacAppBlockingPickerState::available();
}

std::vector<MacInstalledApp> filterInstalledApps(const std::vector<MacInstalledApp>& apps,
                                                 std::string_view searchText) {
    // An empty search returns every application; otherwise an application matches by display name
    // or by id, and the order is kept.
    if (searchText.empty()) return apps;
    std::vector<MacInstalledApp> matches;
    std::ranges::copy_if(apps, std::back_inserter(matches), [&](const MacInstalledApp& app) {
        return platform::localizedCaseInsensitiveContains(app.displayName, searchText) ||
               platform::localizedCaseInsensitiveContains(app.bundleIdentifier, searchText);
    });
    return matches;
}

}  // namespace tidewell
