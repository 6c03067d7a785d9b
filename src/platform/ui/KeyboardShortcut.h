#pragma once

#include "platform/ui/Interaction.h"

#include <string>

namespace tidewell::platform::ui {

// A key combination that triggers a control. `key` is a lower-case character
// or one of "space", "return", "escape", "delete", "tab". Linux keyboards
// have no Command key, so `command` is held as Ctrl, as Control is.
struct KeyboardShortcut {
    std::string key;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;

    bool matches(const KeyPress& press) const;
    // The combination as ARIA names it, for example "Control+Shift+Space".
    std::string ariaKeys() const;

    bool operator==(const KeyboardShortcut&) const = default;
};

}  // namespace tidewell::platform::ui
