#include "app/TidewellCommands.h"

#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Stack.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

View entry(std::string title, std::function<void()> action) {
    return Button(std::move(title), std::move(action)).buttonStyle(plainButtonStyle()).padding({4, 12, 4, 12});
}

}  // namespace

View TidewellCommands::body(BuildContext& context) const {
    observeObject(context, "commandCenter", commandCenter);
    const auto center = commandCenter;
    return VStack(
        {
            entry("Show Tidewell", [center] { center->showTidewell(); }).keyboardShortcut(showShortcut),
            entry("Advance Focus Timer", [center] { center->advanceTimer(); })
                .keyboardShortcut(advanceTimerShortcut)
                .disabled(!center->canAdvanceTimer()),
            Divider(),
            entry("Check for Updates", [center] { center->checkForUpdates(); }),
            entry("Report Issue", [center] { center->reportIssue(); }),
            Divider(),
            entry("Quit Tidewell", [center] { center->quit(); }).disabled(!center->canQuit()),
        },
        HorizontalAlignment::leading, 2);
}

}  // namespace tidewell::app
