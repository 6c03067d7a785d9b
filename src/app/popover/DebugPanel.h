#pragma once

#include "account/AuthToken.h"
#include "app/popover/ContentView.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/LocalizedDateFormat.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace tidewell::app {

// The Info-dictionary entry naming the one account, besides local builds, that
// sees the debug panel. Empty or unset, no account does.
inline constexpr std::string_view developerAccountEmailInfoKey = "TWDeveloperAccountEmail";

// What the debug panel's visibility and its diagnostics read, as the process started.
struct DebugPanelConfiguration {
    std::string buildEnvironment;
    platform::URL signInURL;
    platform::URL deploymentURL;
    // Trimmed and lower-cased; none when the entry is missing, blank or an unexpanded setting.
    std::optional<std::string> developerAccountEmail;

    static DebugPanelConfiguration resolve(const platform::ProcessEnvironment& environment,
                                           const platform::InfoDictionary& info);
};

// In a local development build always; otherwise only for the configured
// developer account, its e-mail compared trimmed and in lower case.
bool shouldShowAdminPanel(const AuthToken* token, const DebugPanelConfiguration& configuration);

// "Token expires " and the expiry as an abbreviated date and a short time, or
// "Token expiry unavailable".
std::string tokenExpiryDescription(
    const AuthToken& token, const platform::LocalizedDateFormat& format = platform::LocalizedDateFormat::current());

// The address as the diagnostics show it: no password, and any secret in it blanked out.
std::string diagnosticURLText(const platform::URL& url);

// The settings tab's panel for the people who build the app: onboarding
// previews, the configuration the app runs with, and menu-bar and takeover
// previews. Nothing in it changes the account.
struct DebugPanel {
    std::optional<AuthToken> token;
    ContentView root;
    platform::ui::Binding<PopoverState> state;
    DebugPanelConfiguration configuration;

    platform::ui::View body() const;

    static platform::ui::View diagnosticRow(std::string label, std::string value);
};

}  // namespace tidewell::app
