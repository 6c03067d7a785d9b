/*
 * Builds a blocked-application record from a desktop entry file the user chose. The name must end
 * in ".desktop" and the entry must read as Type=Application. The desktop file id is taken from the
 * file name, and the shared blocking validation must pass before the path, the time and the launch
 * are recorded.
 */
#include "blocking/apps/MacBlockedApp.h"

#include "blocking/apps/AppBlockingValidation.h"
#include "platform/foundation/DesktopEntry.h"

#include <algorithm>
#include <cctype>

namespace tidewell {

namespace {

constexpr std::string_view desktopEntryExtension = ".desktop";

// Only the file's side is lowercased before comparing with the lowercase extension, so
// "Foo.DESKTOP" passes; a name shorter than the extension fails.
bool hasDesktopEntryExtension(const std::string& fileName) {
    if (fileName.size() < desktopEntryExtension.size()) return false;
    const auto ending = std::string_view(fileName).substr(fileName.size() - desktopEntryExtension.size());
    return std::ranges::equal(ending, desktopEntryExtension, [](char left, char right) {
        return std::tolower(static_cast<unsigned char>(left)) == right;
    });
}

}  // namespace

std::expected<MacBlockedApp, MacAppBlockingSelectionError> MacBlockedApp::fromAppBundle(
    const std::filesystem::path& appURL, platform::Instant chosenAt,
    const std::optional<std::string>& ownBundleIdentifier) {
    const std::string fileName = appURL.filename().string();
    if (!hasDesktopEntryExtension(fileName)) return std::unexpected(MacAppBlockingSelectionError::invalidAppBundle());

    const auto entry = platform::DesktopEntry::read(appURL);
    if (!entry || entry->value("Type") != "Application") {
        return std::unexpected(MacAppBlockingSelectionError::invalidAppBundle());
    }

    // The desktop file id: the file's name without its extension.
    std::string bundleIdentifier = fileName.substr(0, fileName.size() - desktopEntryExtension.size());
    // Only a file named exactly ".desktop" reaches this case.
    if (bundleIdentifier.empty()) return std::unexpected(MacAppBlockingSelectionError::missingBundleIdentifier());

    // An entry without a Name is shown by its id.
    std::string displayName = entry->value("Name").value_or(bundleIdentifier);

    if (auto valid = validateAppForBlocking(bundleIdentifier, displayName, appURL, ownBundleIdentifier); !valid) {
        return std::unexpected(valid.error());
    }
    return MacBlockedApp{
        .bundleIdentifier = std::move(bundleIdentifier),
        .displayName = std::move(displayName),
        .appPath = appURL.string(),
        .bookmarkData = std::nullopt,
        .addedAt = chosenAt,
        .launch = DesktopEntryLaunch::of(*entry),
    };
}

}  // namespace tidewell
