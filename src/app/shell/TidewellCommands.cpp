#include "app/shell/TidewellCommands.h"

#include "app/common/CommandCenterFacts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

View menuEntry(std::string title, std::function<void()> action) {
    return Button(std::move(title), std::move(action)).buttonStyle(plainButtonStyle()).padding({4, 12, 4, 12});
}

namespace {

// Disabled while blocking, with the reason under it and in its help tag.
View quitEntry(const std::shared_ptr<TidewellCommandCenter>& center) {
    const View entry = menuEntry("Quit Tidewell", [center] { center->quit(); });
    if (center->canQuit()) return entry;
    const std::string reason(TidewellCommandCenter::quitUnavailable);
    return VStack({entry.disabled(true).help(reason),
                   Text(reason).font(Font::system(11)).foregroundColor(Color::secondary()).padding({0, 12, 4, 12})},
                  HorizontalAlignment::leading, 0)
        .frame(Frame::fixed(260, std::nullopt, Alignment::leading()));
}

}  // namespace

View TidewellCommands::body(BuildContext& context) const {
    observeCommandCenterFacts(context, commandCenter);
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
            quitEntry(center),
        },
        HorizontalAlignment::leading, 2);
}

}  // namespace tidewell::app
