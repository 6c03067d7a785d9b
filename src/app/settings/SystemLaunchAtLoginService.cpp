/*
 * Implements the login-item service over one desktop entry file in the autostart folder. The
 * file's presence and its flags give the status; registering writes the file and unregistering
 * removes it. entryFile yields a path only when both the folder and the executable are known, and
 * each method treats a missing path as not found or as a failure. status only ever returns
 * enabled, notRegistered or notFound.
 */
#include "app/settings/SystemLaunchAtLoginService.h"

#include "platform/foundation/DesktopEntry.h"
#include "platform/foundation/OwnedFile.h"

namespace tidewell::app {

SystemLaunchAtLoginService::SystemLaunchAtLoginService(std::optional<std::filesystem::path> autostartFolder,
                                                       std::optional<std::filesystem::path> executable,
                                                       std::shared_ptr<const platform::URLOpener> opener)
    : autostartFolder_(std::move(autostartFolder)),
      executable_(std::move(executable)),
      opener_(std::move(opener)) {}

std::optional<std::filesystem::path> SystemLaunchAtLoginService::entryFile() const {
    if (!autostartFolder_ || !executable_) return std::nullopt;
    return *autostartFolder_ / entryFileName;
}

int SystemLaunchAtLoginService::status() const {
    const auto file = entryFile();
    if (!file) return static_cast<int>(LaunchAtLoginStatus::notFound);
    const auto entry = platform::DesktopEntry::read(*file);
    // Desktops switch an entry off in place rather than delete it.
    const bool switchedOff =
        entry && (entry->value("Hidden") == "true" || entry->value("X-GNOME-Autostart-enabled") == "false");
    // An entry that does not read and one that is switched off both count as not registered.
    return static_cast<int>(entry && !switchedOff ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::notRegistered);
}

std::expected<void, std::string> SystemLaunchAtLoginService::registerLoginItem() {
    const auto file = entryFile();
    if (!file) return std::unexpected(std::string("Tidewell could not find where to register itself."));
    // The written entry has no Hidden key and sets X-GNOME-Autostart-enabled to true, so status
    // reads it as enabled. The Exec value is built by desktopEntryExecArgument from the executable
    // path.
    const auto written = platform::OwnedFile(*file).write(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Tidewell\n"
        "Exec=" +
        platform::desktopEntryExecArgument(executable_->string()) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n");
    if (!written) return std::unexpected(written.error().description);
    return {};
}

std::expected<void, std::string> SystemLaunchAtLoginService::unregisterLoginItem() {
    const auto file = entryFile();
    if (!file) return std::unexpected(std::string("Tidewell could not find where it is registered."));
    std::error_code error;
    // Removing a file that is already gone sets no error, so unregistering twice succeeds.
    std::filesystem::remove(*file, error);
    if (error) return std::unexpected(error.message());
    return {};
}

void SystemLaunchAtLoginService::openSystemSettings() {
    // Does nothing when no folder is known.
    if (autostartFolder_) opener_->open(platform::URL::fromFilePath(*autostartFolder_));
}

}  // namespace tidewell::app
