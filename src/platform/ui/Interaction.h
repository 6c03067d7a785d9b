#pragma once

#include <string>
#include <variant>

namespace tidewell::platform::ui {

// What a person does to a control. A toggle or a disclosure group is told the
// value to take rather than asked to flip, so a repeated or late event cannot
// leave it the other way round.
namespace interaction {
struct Press {
    bool operator==(const Press&) const = default;
};
struct PressDown {
    bool operator==(const PressDown&) const = default;
};
struct Release {
    bool operator==(const Release&) const = default;
};
struct SetOn {
    bool isOn = true;
    bool operator==(const SetOn&) const = default;
};
struct Type {
    std::string text;
    bool operator==(const Type&) const = default;
};
struct Submit {
    bool operator==(const Submit&) const = default;
};
struct Increment {
    bool operator==(const Increment&) const = default;
};
struct Decrement {
    bool operator==(const Decrement&) const = default;
};
struct Select {
    int index = 0;
    bool operator==(const Select&) const = default;
};
}  // namespace interaction

using Interaction = std::variant<interaction::Press, interaction::PressDown, interaction::Release, interaction::SetOn,
                                 interaction::Type, interaction::Submit, interaction::Increment, interaction::Decrement,
                                 interaction::Select>;

// A key pressed with its modifier keys, the key named as a browser names it
// ("q", "Enter", "Escape", " "). Command shortcuts are held with Ctrl on Linux;
// the Super key belongs to the desktop, so a press holding it reaches no control.
struct KeyPress {
    std::string key;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const KeyPress&) const = default;
};

}  // namespace tidewell::platform::ui
