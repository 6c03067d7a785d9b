#pragma once

#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <memory>

namespace tidewell::app {

// The running build's update state: nothing while current, a banner that can
// be put off while an update is available, a notice that cannot while one is
// required. Its buttons ask the update checker to check.
struct UpdateStatusView {
    std::shared_ptr<MacReleasePolicyStore> releasePolicyStore;
    std::shared_ptr<UpdateChecking> updateChecker;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
