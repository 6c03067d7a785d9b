/*
 * Decides whether an app may be chosen for blocking. This program is refused under either its
 * runtime identifier or its fixed one, and so are protected desktop components and anything
 * installed among the session's autostart entries.
 */
#include "blocking/apps/AppBlockingValidation.h"

#include "blocking/apps/ProtectedPrograms.h"

namespace tidewell {

namespace {

constexpr std::string_view sessionComponentsFolder = "/etc/xdg/autostart/";

}  // namespace

const std::set<std::string, std::less<>>& protectedSystemBundleIdentifiers() {
    // Built once, on first use, from the protected components' desktop ids.
    static const auto identifiers = [] {
        std::set<std::string, std::less<>> ids;
        for (const auto& component : protectedDesktopComponents()) ids.emplace(component.desktopId);
        return ids;
    }();
    return identifiers;
}

std::expected<void, MacAppBlockingSelectionError> validateAppForBlocking(
    std::string_view bundleIdentifier, std::string_view displayName, const std::filesystem::path& appURL,
    const std::optional<std::string>& ownBundleIdentifier) {
    if (ownBundleIdentifier && *ownBundleIdentifier == bundleIdentifier) {
        return std::unexpected(MacAppBlockingSelectionError::blockedTidewell());
    }
    if (bundleIdentifier == tidewellBundleIdentifier) {
        return std::unexpected(MacAppBlockingSelectionError::blockedTidewell());
    }
    if (protectedSystemBundleIdentifiers().contains(bundleIdentifier)) {
        return std::unexpected(MacAppBlockingSelectionError::blockedSystemApp(std::string(displayName)));
    }
    std::error_code ignored;  // without a working folder a relative path stays relative
    // Made absolute and normalized so that a path such as "/etc/xdg/foo/../autostart/x.desktop"
    // still matches the folder prefix.
    const auto standardized = std::filesystem::absolute(appURL, ignored).lexically_normal().string();
    if (standardized.starts_with(sessionComponentsFolder)) {
        return std::unexpected(MacAppBlockingSelectionError::blockedSystemApp(std::string(displayName)));
    }
    return {};
}

}  // namespace tidewell
