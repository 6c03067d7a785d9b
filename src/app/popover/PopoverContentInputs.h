#pragma once

#include "app/common/AppStores.h"
#include "app/settings/LaunchAtLoginController.h"
#include "blocking/policy/EnforcementStore.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace tidewell::app {

// What the menu-bar controller hands the popover's content: its stores, the
// update checker and its own actions, each of which holds the controller
// weakly and does nothing once it is gone.
struct PopoverContentInputs {
    AppStores stores;
    // Built by the controller itself.
    std::shared_ptr<AppBlockingEnforcementStore> appBlockingEnforcementStore;
    std::shared_ptr<LaunchAtLoginController> launchAtLoginController;
    std::function<void()> requestClose;
    // Quits unless this computer is blocking something.
    std::function<void()> requestQuit;
    // Shows the break takeover for ten seconds.
    std::function<void()> requestBreakTakeoverPreview;
};

// Builds the popover's root view from the controller's inputs.
using PopoverContentFactory = std::function<platform::ui::View(const PopoverContentInputs&)>;

}  // namespace tidewell::app
