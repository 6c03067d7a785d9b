#pragma once

#include "account/AuthToken.h"
#include "app/popover/ContentView.h"
#include "app/popover/TidewellWebDestination.h"
#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell::app {

// The popover's third tab: the update notice, opening at login, the account,
// help links, signing out and quitting, and the debug panel where it is shown.
struct SettingsTab {
    AuthToken token;
    ContentView root;
    platform::ui::Binding<PopoverState> state;

    platform::ui::View body() const;

    // A titled card: the title over the content, the full width, on the card surface.
    static platform::ui::View settingsSection(std::string title, platform::ui::View content);
    static platform::ui::View accountValueRow(std::string label, std::string value);
    static platform::ui::View helpLinkRow(std::string systemImage, std::string title, std::string detail);

private:
    void openWebDestination(const TidewellWebDestination& destination) const;
    platform::ui::View generalCard() const;
    platform::ui::View accountCard() const;
    platform::ui::View helpCard() const;
    platform::ui::View sessionCard() const;
    platform::ui::View debugCard() const;
};

}  // namespace tidewell::app
