/*
 * Answers quit requests: each call asks the provider for the current state and allows quitting
 * only when nothing blocks; otherwise the presenter receives that state and quitting is refused.
 */
#include "blocking/policy/BlockingTerminationGuard.h"

namespace tidewell {

platform::Alert BlockingTerminationGuard::blockedQuitAlert() {
    return {
        .style = platform::Alert::Style::informational,
        .messageText = "Tidewell is protecting an active boundary",
        .informativeText = "Quit is unavailable until the active focus session, routine, or routine break ends.",
        .buttonTitles = {"OK"},
    };
}

bool BlockingTerminationGuard::shouldAllowTermination() const {
    const BlockingQuitState state = stateProvider_();
    if (!state.isBlocking()) return true;
    presentBlockedQuitAlert_(state);
    return false;
}

}  // namespace tidewell
