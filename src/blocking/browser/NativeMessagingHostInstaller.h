#pragma once

#include "blocking/browser/NativeMessagingBrowser.h"
#include "platform/foundation/StorageError.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Registers our native messaging host with the browsers. A browser starts the
// program a host manifest names with no way to say which browser it is, so
// each browser gets its own launcher, a link to the host program whose name
// carries the browser's key, and a manifest naming that launcher and allowing
// our extension alone.
class NativeMessagingHostInstaller final {
public:
    // The manifest's file name in a browser's "NativeMessagingHosts" folder.
    static std::string manifestFileName();
    static std::string manifest(const std::filesystem::path& launcher);

    // The browser a launcher stands for, from the program name it was started by.
    static const NativeMessagingBrowser* browserForLauncher(std::string_view programName);

    // Links `launchersFolder`/<launcher> to `hostProgram` and writes the
    // manifest into `manifestFolder`.
    static std::expected<void, platform::StorageError> install(const NativeMessagingBrowser& browser,
                                                               const std::filesystem::path& hostProgram,
                                                               const std::filesystem::path& launchersFolder,
                                                               const std::filesystem::path& manifestFolder);

    // Installs for every browser whose per-user folder exists under
    // `configHome`; returns the keys of those installed, or the first failure.
    static std::expected<std::vector<std::string>, platform::StorageError> installForInstalledBrowsers(
        const std::filesystem::path& hostProgram, const std::filesystem::path& launchersFolder,
        const std::filesystem::path& configHome);
};

}  // namespace tidewell
