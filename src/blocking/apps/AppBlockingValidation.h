#pragma once

#include "blocking/apps/MacAppBlockingSelectionError.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tidewell {

// The application's own identifier, which it never blocks.
inline constexpr std::string_view tidewellBundleIdentifier = "com.tidewellworks.macos";

// Desktop file ids of the desktop session's own shell, settings and file
// manager (see `protectedDesktopComponents`): blocking them would take the desktop away.
const std::set<std::string, std::less<>>& protectedSystemBundleIdentifiers();

// Whether an application may be blocked. The first rule that matches decides:
// this application itself, a protected desktop component, or an entry the
// session starts by itself (under /etc/xdg/autostart/) is refused.
std::expected<void, MacAppBlockingSelectionError> validateAppForBlocking(
    std::string_view bundleIdentifier, std::string_view displayName, const std::filesystem::path& appURL,
    const std::optional<std::string>& ownBundleIdentifier);

}  // namespace tidewell
