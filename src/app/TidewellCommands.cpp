/*
 * Builds the app's command menu as a vertical list of plain buttons, each forwarding to the
 * command center. The view observes the center, so the enabled states follow canAdvanceTimer and
 * canQuit as they change.
 */
#include "app/TidewellCommands.h"

#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Stack.h"

namespace tidewell::app {

using namespace platform::ui;

// Gives every entry the same plain style and insets.
View menuEntry(std::string title, std::function<void()> action) {
    return Button(std::move(title), std::move(action)).buttonStyle(plainButtonStyle()).padding({4, 12, 4, 12});
}

View TidewellCommands::body(BuildContext& context) const {
    observeObject(context, "commandCenter", commandCenter);
    // Each closure captures this copy of the center handle rather than the view, so a later press
    // still reaches the same center.
    const auto center = commandCenter;
    return VStack(
        {
            menuEntry("Show Tidewell", [center] { center->showTidewell(); }).keyboardShortcut(showShortcut),
            menuEntry("Advance Focus Timer", [center] { center->advanceTimer(); })
                .keyboardShortcut(advanceTimerShortcut)
                .disabled(!center->canAdvanceTimer()),
            Divider(),
            menuEntry("Check for Updates", [center] { center->checkForUpdates(); }),
            menuEntry("Report Issue", [center] { center->reportIssue(); }),
            Divider(),
            menuEntry("Quit Tidewell", [center] { center->quit(); }).disabled(!center->canQuit()),
        },
        HorizontalAlignment::leading, 2);
}

}  // namespace tidewell::app
