/*
 * Builds the login toggle from a state value and two callbacks, keeping no state of its own. The
 * toggle reads isEnabled, its writes go to onSetEnabled, and the rows below depend on which case
 * the state holds. Updating adds a spinner beside the toggle, RequiresApproval adds a warning and
 * a button that calls onOpenSystemSettings, and Failed adds its message in the destructive colour.
 */
#include "app/settings/LaunchAtLoginSettingsControl.h"

#include "design/TidewellDesign.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

View caption(std::string text, const Color& color) {
    return tidewellStyledText(std::move(text), TidewellTextStyle::caption, color);
}

}  // namespace

View LaunchAtLoginSettingsControl::body() const {
    const bool isEnabled = state.isEnabled();
    // The getter returns the value captured when this body was built, so a flip shows only once a
    // new state is passed in.
    const Binding<bool> toggled([isEnabled] { return isEnabled; },
                                [onSetEnabled = onSetEnabled](bool enabled) { onSetEnabled(enabled); });
    // Null unless the state is Failed; when it is set, its message fills the last caption row.
    const auto* failed = std::get_if<LaunchAtLoginState::Failed>(&state.value());
    return VStack(
        {
            HStack({
                // The design's switch: its type and its primary colour, not the platform's blue.
                Toggle(Text("Open Tidewell at login").modifier(tidewellText(TidewellTextStyle::body)), toggled)
                    .tint(tidewellPrimary())
                    .disabled(!state.acceptsChanges()),
                state.is<LaunchAtLoginState::Updating>()
                    ? ProgressView().accessibilityLabel("Updating Open Tidewell at login")
                    : View{},
            }),
            caption("Starts Tidewell automatically after you sign in to this Mac.", tidewellMutedForeground()),
            state.is<LaunchAtLoginState::RequiresApproval>()
                ? caption("Allow Tidewell in System Settings before it can open at login.", tidewellWarningText())
                : View{},
            state.is<LaunchAtLoginState::RequiresApproval>()
                ? Button("Open Login Items Settings", [open = onOpenSystemSettings] { open(); })
                : View{},
            failed != nullptr ? caption(failed->message, tidewellDestructive()) : View{},
        },
        HorizontalAlignment::leading, 6);
}

}  // namespace tidewell::app
