/*
 * Passes hosts to the controller only on change; an initial empty list is never passed.
 */
#include "blocking/policy/FocusBlockingCoordinator.h"

namespace tidewell {

void FocusBlockingCoordinator::apply(const std::vector<std::string>& blockedDomains) {
    if (blockedDomains == lastAppliedDomains_) return;
    lastAppliedDomains_ = blockedDomains;
    controller_->apply(blockedDomains);
}

}  // namespace tidewell
