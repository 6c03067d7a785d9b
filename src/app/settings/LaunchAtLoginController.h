#pragma once

#include "app/settings/LaunchAtLoginServicing.h"
#include "app/settings/LaunchAtLoginState.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <memory>
#include <string_view>

namespace tidewell::app {

// Owns the login-item state shown by the Settings window and the popover, and
// turns launching at login on by itself once per user. Main actor only.
class LaunchAtLoginController final : public platform::ObservableObject {
public:
    static constexpr std::string_view notFoundMessage =
        "Tidewell couldn't find its macOS login item. Reinstall the app and try again.";
    static constexpr std::string_view updateFailedPrefix = "Tidewell couldn't update this login setting. ";

    // Reads the status at once, so the state is right before any view shows it.
    LaunchAtLoginController(std::unique_ptr<LaunchAtLoginServicing> service,
                            std::unique_ptr<LaunchAtLoginPreferences> preferences);

    platform::Published<LaunchAtLoginState> state{*this, LaunchAtLoginState::Disabled{}};

    void refresh();
    void setEnabled(bool enabled);
    void applyDefaultIfNeeded();
    void openSystemSettings() { service_->openSystemSettings(); }

private:
    std::unique_ptr<LaunchAtLoginServicing> service_;
    std::unique_ptr<LaunchAtLoginPreferences> preferences_;
};

}  // namespace tidewell::app
