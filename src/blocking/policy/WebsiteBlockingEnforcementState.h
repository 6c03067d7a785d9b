#pragma once

#include <string>
#include <vector>

namespace tidewell {

// The hosts enforced in browsers right now: sorted, without repeats.
struct WebsiteBlockingEnforcementState {
    std::vector<std::string> blockedDomains;

    static WebsiteBlockingEnforcementState empty() { return {}; }

    bool operator==(const WebsiteBlockingEnforcementState&) const = default;
};

}  // namespace tidewell
