#pragma once

#include "blocking/apps/MacAppBlockingPickerState.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// An application installed on this computer: on Linux a desktop entry, whose
// bundle identifier is its desktop file id.
struct MacInstalledApp {
    std::string bundleIdentifier;
    std::string displayName;
    std::filesystem::path appURL;
    // Why blocking can never end it, where that is so (see `appEnforcementNote`).
    std::optional<std::string> enforcementNote{};

    // An application already chosen stays `selected` even when it could not be chosen now.
    MacAppBlockingPickerState pickerState(const std::set<std::string, std::less<>>& selectedBundleIdentifiers,
                                          const std::optional<std::string>& ownBundleIdentifier) const;

    bool operator==(const MacInstalledApp&) const = default;
};

// The applications whose name or identifier contains `searchText` regardless of
// case, in order; all of them for an empty text. Callers trim the text.
std::vector<MacInstalledApp> filterInstalledApps(const std::vector<MacInstalledApp>& apps, std::string_view searchText);

}  // namespace tidewell
