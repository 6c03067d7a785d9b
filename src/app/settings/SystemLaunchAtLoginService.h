#pragma once

#include "app/settings/LaunchAtLoginServicing.h"
#include "platform/appkit/URLOpener.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace tidewell::app {

// Launching at login on Linux: an XDG autostart entry for this program in the
// user's "autostart" folder, which desktop sessions start when the user logs
// in. There is nothing to approve, so the status is never "requires approval".
class SystemLaunchAtLoginService final : public LaunchAtLoginServicing {
public:
    static constexpr std::string_view entryFileName = "tidewell.desktop";

    // Without a folder or a program to start, the login item counts as not found.
    SystemLaunchAtLoginService(std::optional<std::filesystem::path> autostartFolder,
                               std::optional<std::filesystem::path> executable,
                               std::shared_ptr<const platform::URLOpener> opener);

    int status() const override;
    std::expected<void, std::string> registerLoginItem() override;
    std::expected<void, std::string> unregisterLoginItem() override;
    // Linux has no login-items pane; the folder holding the entry is the nearest.
    void openSystemSettings() override;

private:
    std::optional<std::filesystem::path> entryFile() const;

    std::optional<std::filesystem::path> autostartFolder_;
    std::optional<std::filesystem::path> executable_;
    std::shared_ptr<const platform::URLOpener> opener_;
};

}  // namespace tidewell::app
