#pragma once

#include "blocking/policy/WebsiteBlockingControlling.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewell {

// Tells the browser redirector about the blocked hosts only when the list
// differs from the one it was given last (same hosts in the same order count as
// no change), so the redirector is first called when something is blocked.
class FocusBlockingCoordinator final {
public:
    explicit FocusBlockingCoordinator(std::shared_ptr<WebsiteBlockingControlling> controller)
        : controller_(std::move(controller)) {}

    void apply(const std::vector<std::string>& blockedDomains);

private:
    std::shared_ptr<WebsiteBlockingControlling> controller_;
    std::vector<std::string> lastAppliedDomains_;
};

}  // namespace tidewell
