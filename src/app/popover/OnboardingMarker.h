#pragma once

#include "account/AuthToken.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "focus/FocusSessionStore.h"
#include "platform/foundation/URL.h"
#include "routines/WebsiteBlockingStore.h"

#include <string>
#include <string_view>

namespace tidewell::app {

inline constexpr std::string_view onboardingSelectionPrefix = "__mac_onboarding__.";
inline constexpr std::string_view missingOnboardingTargetsMessage =
    "Tidewell could not find routine blocklists to update.";
inline constexpr std::string_view onboardingSelectionsSaveFailedMessage =
    "Tidewell could not save your app selections.";

// The website's onboarding page: a local build's own "/onboarding" on its
// sign-in host, else the web service's fixed page.
platform::URL webOnboardingURL(std::string_view buildEnvironment, const platform::URL& signInURL);

// The pseudo blocklist under which onboarding keeps the applications it is
// given until they are copied: the prefix and the signed-in identity (subject,
// else e-mail, trimmed, lower-cased, dots made underscores; else "anonymous").
std::string onboardingSelectionBlocklistID(const AuthToken& token);

// Copies the applications kept under `key` to every routine blocklist that
// onboarding targets. False when there is no target or the copy could not be
// saved (both recorded in the routine store's onboarding error) or when no
// application was chosen under the key.
bool copyOnboardingAppSelections(std::string_view key, WebsiteBlockingStore& routineStore,
                                 const FocusSessionStore& focusSessionStore,
                                 MacAppBlockingSelectionStore& selectionStore);

}  // namespace tidewell::app
