#pragma once

#include "account/AuthStore.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace tidewell::app {

// What the popover shows, signed in or not, while this build is no longer
// supported: a header with the account and the version over the update notice.
struct UpdateRequiredScreen {
    std::shared_ptr<AuthStore> authStore;
    std::shared_ptr<MacReleasePolicyStore> releasePolicyStore;
    std::shared_ptr<UpdateChecking> updateChecker;
    std::string shortVersion;
    std::string buildVersion;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
