/*
 * Implements the onboarding provisioner used when no backend takes it: awaiting it always throws
 * the cancelled-task error.
 */
#include "routines/UnavailableAccountOnboardingController.h"

#include "routines/TaskCancelledError.h"

namespace tidewell {

boost::asio::awaitable<void> UnavailableAccountOnboardingController::ensureOnboardingProvisioned(AuthToken) const {
    throwTaskCancelled();
    co_return;
}

}  // namespace tidewell
