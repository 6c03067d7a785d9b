/*
 * A fixed 560 by 420 test view whose only button sets a boolean state, and whose alert, bound to
 * that state, offers a cancel and a destructive choice in the app's alert style.
 */
#pragma once

#include "design/TidewellAlertStyle.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"

namespace tidewell::testing {

// A popover with one control that asks before it stops, as the focus controls do.
struct AskingPopover {
    platform::ui::View body(platform::ui::BuildContext& context) const {
        using namespace platform::ui;
        // Defaults to false, so the first render shows no alert.
        const platform::ui::State<bool> asking = context.state(StateKey<bool>{"asking"}, false);
        return VStack({Button("Stop focusing", [asking] { asking.set(true); }), Spacer()})
            .frame(Frame::fixed(560, 420))
            .alert("Are you sure?", asking.binding(),
                   {{"Keep focusing", AlertButton::Role::cancel}, {"Stop focusing", AlertButton::Role::destructive}},
                   "Your progress will reset.")
            .alertStyle(tidewellAlertStyle());
    }
};

}  // namespace tidewell::testing
