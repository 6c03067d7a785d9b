#pragma once

#include "app/settings/LaunchAtLoginState.h"
#include "platform/ui/View.h"

#include <functional>

namespace tidewell::app {

// The "Open Tidewell at login" toggle with its explanation, shown in the
// Settings window and the popover's settings tab.
struct LaunchAtLoginSettingsControl {
    LaunchAtLoginState state;
    std::function<void(bool)> onSetEnabled;
    std::function<void()> onOpenSystemSettings;

    platform::ui::View body() const;
};

}  // namespace tidewell::app
