#pragma once

#include "app/common/TidewellCommandCenter.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/KeyboardShortcut.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace tidewell::app {

// The "Tidewell" command menu: its entries follow the command center's facts
// and call its guarded operations; the shortcuts work while the menu is closed.
struct TidewellCommands {
    static inline const platform::ui::KeyboardShortcut showShortcut{.key = "d", .command = true, .shift = true};
    static inline const platform::ui::KeyboardShortcut advanceTimerShortcut{
        .key = "space", .command = true, .shift = true, .control = true};

    std::shared_ptr<TidewellCommandCenter> commandCenter;
    // Run when an entry is chosen, before its command.
    std::function<void()> chosen;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

// One entry of a menu in the page's strip: a menu item to assistive technology.
platform::ui::View menuEntry(std::string title, std::function<void()> action);

}  // namespace tidewell::app
