#pragma once

#include "blocking/apps/DesktopEntryLaunch.h"
#include "blocking/apps/MacAppBlockingSelectionError.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Instant.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tidewell {

// An application chosen for a blocklist on this computer. On Linux an
// application is a desktop entry, and its bundle identifier is the entry's
// desktop file id ("org.mozilla.firefox" for org.mozilla.firefox.desktop).
struct MacBlockedApp {
    std::string bundleIdentifier;  // the identity: exact, case-sensitive
    std::string displayName;
    std::optional<std::string> appPath;
    std::optional<platform::Data> bookmarkData;  // never set here; kept when read from the file
    platform::Instant addedAt;
    // What its entry named to start it when chosen or last seen; none for a
    // record from an older file until its entry is seen.
    std::optional<DesktopEntryLaunch> launch{};

    // Reads the desktop entry at `appURL` and checks that it may be blocked.
    // `ownBundleIdentifier` is this application's own identifier, when known.
    static std::expected<MacBlockedApp, MacAppBlockingSelectionError> fromAppBundle(
        const std::filesystem::path& appURL, platform::Instant chosenAt,
        const std::optional<std::string>& ownBundleIdentifier);

    bool operator==(const MacBlockedApp&) const = default;
};

}  // namespace tidewell
