#pragma once

#include "platform/foundation/SharedList.h"

#include <string>

namespace tidewell {

// The hosts enforced in browsers right now: sorted, without repeats. Shared
// with every copy of the state, since there may be tens of thousands.
struct WebsiteBlockingEnforcementState {
    platform::SharedList<std::string> blockedDomains;

    static WebsiteBlockingEnforcementState empty() { return {}; }

    bool operator==(const WebsiteBlockingEnforcementState&) const = default;
};

}  // namespace tidewell
