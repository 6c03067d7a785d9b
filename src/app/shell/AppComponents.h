#pragma once

#include "account/AuthStore.h"
#include "account/DeploymentConnection.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "app/settings/LaunchAtLoginController.h"
#include "app/shell/MenuBarController.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "focus/FocusSessionStore.h"
#include "routines/WebsiteBlockingStore.h"

#include <memory>

namespace tidewell::app {

// What start-up builds the application from, asked for in start-up's order.
// The program's own are the desktop's; tests give in-memory ones.
class AppComponents {
public:
    virtual ~AppComponents() = default;

    virtual std::shared_ptr<LaunchAtLoginController> launchAtLoginController() = 0;
    virtual std::shared_ptr<UpdateChecking> makeUpdateController() = 0;
    // Over a backend facade for the resolved deployment, with this build's number.
    virtual std::shared_ptr<MacReleasePolicyStore> makeReleasePolicyStore() = 0;
    // The process's shared stores.
    virtual std::shared_ptr<AuthStore> authStore() = 0;
    virtual std::shared_ptr<FocusSessionStore> focusSessionStore() = 0;
    virtual std::shared_ptr<WebsiteBlockingStore> makeWebsiteBlockingStore() = 0;
    virtual std::shared_ptr<MacRoutineBreakStore> makeRoutineBreakStore() = 0;
    // Loaded from the selections file.
    virtual std::shared_ptr<MacAppBlockingSelectionStore> makeAppBlockingSelectionStore() = 0;
    virtual MenuBarController::Parts makeMenuBarParts() = 0;
    // What every backend facade's live queries report their connections to;
    // none where nothing connects.
    virtual std::shared_ptr<DeploymentConnection> deploymentConnection() { return nullptr; }
};

}  // namespace tidewell::app
