/*
 * The interface through which the app blocker applies the current list of blocked apps.
 */
#pragma once

#include "blocking/apps/MacBlockedApp.h"

#include <vector>

namespace tidewell {

class AppBlockingControlling {
public:
    virtual ~AppBlockingControlling() = default;
    virtual void apply(const std::vector<MacBlockedApp>& blockedApps) = 0;
};

}  // namespace tidewell
