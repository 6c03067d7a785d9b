#pragma once

#include "account/AuthToken.h"
#include "app/popover/ContentView.h"
#include "platform/ui/Binding.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell::app {

// The signed-in popover's tabs: a top bar with the close button, the selected
// tab's scroll area over a decorative grid, and the floating tab bar.
struct MainTabs {
    AuthToken token;
    ContentView root;
    platform::ui::Binding<PopoverState> state;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

// "1 app blocked", else the count and " apps blocked".
std::string blockedAppCountText(std::size_t count);

}  // namespace tidewell::app
