#pragma once

#include "account/AccountOnboardingControlling.h"

namespace tidewell {

// The provisioner when no backend can take it: fails as a cancelled task does.
class UnavailableAccountOnboardingController final : public AccountOnboardingControlling {
public:
    boost::asio::awaitable<void> ensureOnboardingProvisioned(AuthToken authToken) const override;
};

}  // namespace tidewell
