#pragma once

#include "account/AuthStore.h"
#include "account/DeploymentConnection.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "blocking/policy/EnforcementStore.h"
#include "focus/FocusSessionStore.h"
#include "routines/WebsiteBlockingStore.h"

#include <memory>

namespace tidewell::app {

// The stores start-up builds or takes and hands the menu-bar controller,
// which passes them on to the popover's content.
struct AppStores {
    std::shared_ptr<AuthStore> authStore;
    std::shared_ptr<FocusSessionStore> focusSessionStore;
    std::shared_ptr<WebsiteBlockingStore> blockingDataStore;
    std::shared_ptr<MacRoutineBreakStore> routineBreakStore;
    std::shared_ptr<WebsiteBlockingEnforcementStore> blockingEnforcementStore;
    std::shared_ptr<MacAppBlockingSelectionStore> appBlockingSelectionStore;
    std::shared_ptr<MacReleasePolicyStore> releasePolicyStore;
    std::shared_ptr<UpdateChecking> updateChecker;
    // How the live queries' connections fare; none where nothing reports.
    std::shared_ptr<DeploymentConnection> deploymentConnection;

    bool isWaitingForConnection() const {
        return deploymentConnection && *deploymentConnection->isWaitingForConnection;
    }
};

}  // namespace tidewell::app
