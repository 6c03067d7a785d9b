#pragma once

#include "account/AuthToken.h"

#include <boost/asio/awaitable.hpp>

namespace tidewell {

// Gives a new account its default blocklists and settings; throws what fails.
class AccountOnboardingControlling {
public:
    virtual ~AccountOnboardingControlling() = default;
    virtual boost::asio::awaitable<void> ensureOnboardingProvisioned(AuthToken authToken) const = 0;
};

}  // namespace tidewell
