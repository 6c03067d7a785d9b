#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "onboarding/AppSelectionServices.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

// The full screen in which the user chooses the applications that a set of
// blocklists blocks on this computer. It scans the installed applications
// while shown and writes every change straight into the selection store.
struct AppBlockingAppSelectionScreen {
    std::string title;
    std::string subtitle;
    std::vector<WebsiteBlocklist> blocklists;
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore;
    std::function<void()> onBack;
    std::shared_ptr<const AppSelectionServices> services;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
