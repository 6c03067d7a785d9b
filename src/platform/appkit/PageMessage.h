#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell::platform {

// What a served page tells the program, decoded from one WebSocket text frame.

// Whether the page can be seen, and the appearance its browser prefers.
struct PageState {
    bool visible = true;
    bool dark = false;

    bool operator==(const PageState&) const = default;
};

enum class PageAction { press, pressDown, release, toggle, expand, type, submit, increment, decrement, select };

// An interaction with one interactive node, named by its stable id, as the
// page showed it at `version`. Toggles and disclosures carry the value to set,
// so a repeated click cannot flip them out of step with the page.
struct PageInteraction {
    std::string node;
    std::uint64_t version = 0;
    PageAction action = PageAction::press;
    std::variant<std::monostate, bool, std::string, int> value;

    bool operator==(const PageInteraction&) const = default;
};

// A key pressed outside a text field, named as the browser names it ("q",
// "Enter"). Ctrl is the shortcut key on Linux, where a view's shortcut asks
// for Command.
struct PageKeyPress {
    std::string key;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const PageKeyPress&) const = default;
};

using PageMessage = std::variant<PageState, PageInteraction, PageKeyPress>;

// The message, or why the text is not one.
std::expected<PageMessage, std::string> decodePageMessage(std::string_view text);

// What the program tells a page: the body to show, rendered at `version`.
std::string encodePageBody(std::uint64_t version, std::string_view html, bool dark);

}  // namespace tidewell::platform
