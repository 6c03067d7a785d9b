#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tidewell::platform {

// Names one registered hot key: a four-character signature and a number.
struct HotKeyIdentifier {
    std::string signature;
    std::uint32_t number = 0;

    bool operator==(const HotKeyIdentifier&) const = default;
};

// The desktop's system-wide keyboard shortcuts: a handler that hears every
// registered hot key's press, and the registrations themselves. Presses reach
// the handler on the main actor.
class HotKeyCenter {
public:
    virtual ~HotKeyCenter() = default;

    // False when no handler can be installed.
    virtual bool installHandler(std::function<void(const HotKeyIdentifier&)> handler) = 0;
    virtual void removeHandler() = 0;
    // False when the desktop refuses the key, for example because another
    // program holds it, or because it offers global shortcuts to nobody.
    virtual bool registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, const HotKeyIdentifier& identifier) = 0;
};

// Linux desktops give a program no system-wide shortcut it can claim by itself
// (Wayland never does), so every registration is refused.
class UnavailableHotKeyCenter final : public HotKeyCenter {
public:
    bool installHandler(std::function<void(const HotKeyIdentifier&)>) override { return true; }
    void removeHandler() override {}
    bool registerHotKey(std::uint32_t, std::uint32_t, const HotKeyIdentifier&) override { return false; }
};

}  // namespace tidewell::platform
