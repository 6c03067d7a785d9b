#pragma once

#include "account/AuthStore.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "app/LaunchAtLoginController.h"
#include "blocking/EnforcementStore.h"
#include "blocking/MacAppBlockingSelectionStore.h"
#include "blocking/MacRoutineBreakStore.h"
#include "focus/FocusSessionStore.h"
#include "platform/ui/View.h"
#include "routines/WebsiteBlockingStore.h"

#include <functional>
#include <memory>

namespace tidewell::app {

// What the menu-bar controller hands the popover's content: its stores, the
// update checker and its own actions, each of which holds the controller
// weakly and does nothing once it is gone.
struct PopoverContentInputs {
    std::shared_ptr<AuthStore> authStore;
    std::shared_ptr<FocusSessionStore> focusSessionStore;
    std::shared_ptr<WebsiteBlockingStore> blockingDataStore;
    std::shared_ptr<MacRoutineBreakStore> routineBreakStore;
    std::shared_ptr<WebsiteBlockingEnforcementStore> blockingEnforcementStore;
    std::shared_ptr<MacAppBlockingSelectionStore> appBlockingSelectionStore;
    std::shared_ptr<AppBlockingEnforcementStore> appBlockingEnforcementStore;
    std::shared_ptr<MacReleasePolicyStore> releasePolicyStore;
    std::shared_ptr<LaunchAtLoginController> launchAtLoginController;
    std::shared_ptr<UpdateChecking> updateChecker;
    std::function<void()> requestClose;
    std::function<void()> requestQuit;
    std::function<void()> requestBreakTakeoverPreview;
};

// Builds the popover's root view from the controller's inputs.
using PopoverContentFactory = std::function<platform::ui::View(const PopoverContentInputs&)>;

}  // namespace tidewell::app
