/*
 * Onboarding helpers: the onboarding page URL, a per-identity pseudo blocklist id, and the copy of
 * the applications kept under that id to the routine blocklists onboarding targets.
 */
#include "app/popover/OnboardingMarker.h"

#include "app/common/LocalDevelopmentEnvironment.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/foundation/UnicodeText.h"

#include <algorithm>

namespace tidewell::app {

platform::URL webOnboardingURL(std::string_view buildEnvironment, const platform::URL& signInURL) {
    return localOrWebServicePageURL(buildEnvironment, signInURL, "/onboarding");
}

std::string onboardingSelectionBlocklistID(const AuthToken& token) {
    // The subject wins over the e-mail when both exist; e.g. " User.One " becomes the prefix
    // followed by "user_one".
    const auto& identity = token.userInfo.subject ? token.userInfo.subject : token.userInfo.email;
    if (!identity) return std::string(onboardingSelectionPrefix) + "anonymous";
    std::string normalised = platform::lowercased(platform::trimmingWhitespaceAndNewlines(*identity));
    std::ranges::replace(normalised, '.', '_');
    return std::string(onboardingSelectionPrefix) + normalised;
}

bool copyOnboardingAppSelections(std::string_view key, WebsiteBlockingStore& routineStore,
                                 const FocusSessionStore& focusSessionStore,
                                 MacAppBlockingSelectionStore& selectionStore) {
    // Targets come from the current snapshot and focus session; when there are none the copy is
    // not attempted.
    const auto targets = appSelectionTargetBlocklists(*routineStore.snapshot, focusSessionStore.session());
    if (targets.empty()) {
        routineStore.reportOnboardingError(missingOnboardingTargetsMessage);
        return false;
    }
    if (!selectionStore.copySelections(key, targets)) {
        routineStore.reportOnboardingError(onboardingSelectionsSaveFailedMessage);
        return false;
    }
    // After a successful copy the result is true only when at least one application is kept under
    // the key.
    return !selectionStore.apps(key).empty();
}

}  // namespace tidewell::app
