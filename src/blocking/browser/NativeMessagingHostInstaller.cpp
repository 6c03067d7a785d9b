/*
 * Writes a browser's native messaging registration: a symlink to the host program whose name ends
 * in the browser's key, and a JSON manifest naming that link and allowing one extension origin.
 * `browserForLauncher` reverses that naming when the host starts. `installForInstalledBrowsers`
 * repeats `install` in table order for each browser whose config folder exists.
 */
#include "blocking/browser/NativeMessagingHostInstaller.h"

#include "platform/foundation/OwnedFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tidewell {
namespace {

constexpr std::string_view launcherPrefix = "tidewell-browser-host-";

}  // namespace

std::string NativeMessagingHostInstaller::manifestFileName() {
    return fmt::format("{}.json", browserBridgeHostName);
}

std::string NativeMessagingHostInstaller::manifest(const std::filesystem::path& launcher) {
    const nlohmann::ordered_json manifest{
        {"name", browserBridgeHostName},
        {"description", "Tidewell: sends blocked sites' tabs to the blocked page during focus time"},
        {"path", launcher.string()},
        {"type", "stdio"},
        {"allowed_origins", {fmt::format("chrome-extension://{}/", browserExtensionId)}},
    };
    // Two-space indentation and a final newline; ordered_json keeps the keys in the order written.
    return manifest.dump(2) + "\n";
}

const NativeMessagingBrowser* NativeMessagingHostInstaller::browserForLauncher(std::string_view programName) {
    // Only the last path component counts, so "/opt/bin/tidewell-browser-host-brave" gives
    // "brave", which `forKey` resolves; a name without the prefix or with an unknown key gives
    // null.
    const auto name = std::filesystem::path(programName).filename().string();
    if (!name.starts_with(launcherPrefix)) return nullptr;
    return NativeMessagingBrowser::forKey(std::string_view(name).substr(launcherPrefix.size()));
}

std::expected<void, platform::StorageError> NativeMessagingHostInstaller::install(
    const NativeMessagingBrowser& browser, const std::filesystem::path& hostProgram,
    const std::filesystem::path& launchersFolder, const std::filesystem::path& manifestFolder) {
    const auto launcher = launchersFolder / fmt::format("{}{}", launcherPrefix, browser.key);
    // Beside the app's own files, and as private as they are.
    if (auto created = platform::createOwnerOnlyFolders(launchersFolder); !created) return created;
    std::error_code error;
    // Any old launcher is removed first, since `create_symlink` fails on an existing path; a
    // missing one is not an error, and a failed removal skips the link and is reported.
    std::filesystem::remove(launcher, error);
    if (!error) std::filesystem::create_symlink(hostProgram, launcher, error);
    if (error) {
        return std::unexpected(platform::StorageError{
            fmt::format("Could not create the launcher {}: {}", launcher.string(), error.message())});
    }
    return platform::OwnedFile(manifestFolder / manifestFileName()).write(manifest(launcher));
}

std::expected<std::vector<std::string>, platform::StorageError>
NativeMessagingHostInstaller::installForInstalledBrowsers(const std::filesystem::path& hostProgram,
                                                          const std::filesystem::path& launchersFolder,
                                                          const std::filesystem::path& configHome) {
    std::vector<std::string> installed;
    for (const auto& browser : nativeMessagingBrowsers) {
        const auto profile = configHome / browser.configFolder;
        std::error_code ignored;
        // A folder that cannot be checked counts as absent, so that browser is skipped.
        if (!std::filesystem::is_directory(profile, ignored)) continue;
        const auto result = install(browser, hostProgram, launchersFolder, profile / "NativeMessagingHosts");
        // Stops at the first failure; launchers and manifests already written stay in place.
        if (!result) return std::unexpected(result.error());
        installed.emplace_back(browser.key);
    }
    return installed;
}

}  // namespace tidewell
