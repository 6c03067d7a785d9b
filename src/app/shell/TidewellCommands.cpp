/*
 * Builds the command menu's view. Each entry is a plain button tagged as a menu item; it runs the
 * caller's `chosen` hook and then one of the command center's operations, and the show and advance
 * entries carry their shortcuts. The advance entry is disabled whenever the center says the timer
 * can't advance. While quitting is unavailable, the quit entry is disabled and shows the reason as
 * a caption and a help tag in a fixed 260-point column.
 */
#include "app/shell/TidewellCommands.h"

#include "app/common/CommandCenterFacts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

View menuEntry(std::string title, std::function<void()> action) {
    return Button(std::move(title), std::move(action))
        .buttonStyle(plainButtonStyle())
        .padding({4, 12, 4, 12})
        .accessibilityAddTraits({AccessibilityTrait::isMenuItem});
}

namespace {

// Disabled while blocking, with the reason under it and in its help tag.
View quitEntry(const std::shared_ptr<TidewellCommandCenter>& center, const View& entry) {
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
    // The builder captures by reference and is used only while the stack is built. Each closure it
    // makes holds its own copies of the shared center and of `chosen`, so running it never reaches
    // back into this struct.
    const auto entry = [&](std::string title, void (TidewellCommandCenter::*command)() const) {
        return menuEntry(std::move(title), [center, command, chosen = chosen] {
            if (chosen) chosen();
            ((*center).*command)();
        });
    };
    return VStack(
        {
            entry("Show Tidewell", &TidewellCommandCenter::showTidewell).keyboardShortcut(showShortcut),
            entry("Advance Focus Timer", &TidewellCommandCenter::advanceTimer)
                .keyboardShortcut(advanceTimerShortcut)
                .disabled(!center->canAdvanceTimer()),
            Divider(),
            entry("Check for Updates", &TidewellCommandCenter::checkForUpdates),
            entry("Report Issue", &TidewellCommandCenter::reportIssue),
            Divider(),
            quitEntry(center, entry("Quit Tidewell", &TidewellCommandCenter::quit)),
        },
        HorizontalAlignment::leading, 2);
}

}  // namespace tidewell::app
