/*
 * Matches key presses from a page against a shortcut and names the shortcut for ARIA. Both paths
 * go through `browserKey`, which maps the shortcut's own key names to a browser's and lower-cases
 * any other key.
 */
#include "platform/ui/KeyboardShortcut.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace tidewell::platform::ui {

namespace {

// Our key names and the names browsers give the same keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> namedKeys{{
    {"space", " "},
    {"return", "Enter"},
    {"escape", "Escape"},
    {"delete", "Backspace"},
    {"tab", "Tab"},
}};

std::string lowercased(std::string_view text) {
    std::string lower(text);
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    std::ranges::transform(lower, lower.begin(), [](unsigned char letter) { return std::tolower(letter); });
    return lower;
}

std::string browserKey(std::string_view key) {
    for (const auto& [ours, browsers] : namedKeys)
        if (key == ours) return std::string(browsers);
    return lowercased(key);
}

}  // namespace

bool KeyboardShortcut::matches(const KeyPress& press) const {
    if (press.meta) return false;
    // Command and Control both become Ctrl, so a shortcut with either or both wants exactly Ctrl
    // held.
    const bool wantsCtrl = command || control;
    if (press.ctrl != wantsCtrl || press.shift != shift || press.alt != option) return false;
    const std::string wanted = browserKey(key);
    // Single characters compare case-insensitively, because Shift turns "q" into "Q". Named keys
    // such as "Enter" must match exactly.
    return wanted.size() == 1 ? lowercased(press.key) == wanted : press.key == wanted;
}

std::string KeyboardShortcut::ariaKeys() const {
    std::string keys;
    if (command || control) keys += "Control+";
    if (option) keys += "Alt+";
    if (shift) keys += "Shift+";
    const std::string named = browserKey(key);
    return keys + (named == " " ? "Space" : named);
}

}  // namespace tidewell::platform::ui
