#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "onboarding/AppSelectionServices.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace tidewell {

// The applications chosen on this computer for some blocklists, as one list
// with a Remove button per application; choosing more is the caller's.
struct AppBlockingSelectionEditorView {
    std::vector<WebsiteBlocklist> blocklists;
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore;
    std::function<void()> onSelectApps;
    std::shared_ptr<const AppSelectionServices> services;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
