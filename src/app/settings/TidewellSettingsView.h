#pragma once

#include "app/common/TidewellCommandCenter.h"
#include "app/settings/LaunchAtLoginController.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

namespace tidewell::app {

// The Settings window's form. It keeps nothing of its own: it shows the
// command center's facts and the login item's state, and every action goes
// through them, so it follows the menu-bar controller's refresh while open.
// Coming back to the window reads the login item again, so a change made
// elsewhere shows at once.
struct TidewellSettingsView {
    // Linux offers no self-update framework, and the update controller has none to start.
    static constexpr std::string_view updatesCaption =
        "Tidewell for Linux has no software-update framework, so it cannot fetch or install a newer build itself.";

    std::shared_ptr<TidewellCommandCenter> commandCenter;
    std::shared_ptr<LaunchAtLoginController> launchAtLoginController;
    platform::InfoDictionary info = platform::InfoDictionary::main();

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
