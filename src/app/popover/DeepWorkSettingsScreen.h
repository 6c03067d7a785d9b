#pragma once

#include "app/popover/ContentView.h"
#include "platform/ui/Binding.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

namespace tidewell::app {

// The Deep Work rhythm (a daily range of hours and days a week), checked
// against the web form's bounds but kept in the popover's draft only, and the
// applications the Deep Work blocklists block on this computer. Back, Cancel
// and Save all just return to the tabs; the draft stays as edited.
struct DeepWorkSettingsScreen {
    ContentView root;
    platform::ui::Binding<PopoverState> state;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
