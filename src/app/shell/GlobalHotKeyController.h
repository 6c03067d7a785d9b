#pragma once

#include "platform/appkit/HotKeyCenter.h"
#include "platform/async/MainActor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tidewell::app {

struct GlobalHotKeyShortcut {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string displayName;

    bool operator==(const GlobalHotKeyShortcut&) const = default;
};

// Control-Shift-Command-Space: the space bar with the command (0x100), shift
// (0x200) and control (0x1000) modifiers.
GlobalHotKeyShortcut advanceTimerShortcut();

// Registers one system-wide shortcut and runs its action, as a main-actor
// task, on each press. Once registered it stays for the life of the process.
class GlobalHotKeyController final : public std::enable_shared_from_this<GlobalHotKeyController> {
public:
    static inline const platform::HotKeyIdentifier identifier{"TWTR", 1};

    GlobalHotKeyController(GlobalHotKeyShortcut shortcut, std::function<void()> action, platform::HotKeyCenter& center,
                           platform::MainActor& mainActor);

    // True when the shortcut is registered; on false nothing is left installed.
    bool registerHotKey();

    // What the handler does with a press: queues the action for this hot key
    // only. Every press counts as handled.
    void hotKeyPressed(const platform::HotKeyIdentifier& pressed);

    const GlobalHotKeyShortcut& shortcut() const { return shortcut_; }

private:
    GlobalHotKeyShortcut shortcut_;
    std::function<void()> action_;
    platform::HotKeyCenter& center_;
    platform::MainActor& mainActor_;
};

}  // namespace tidewell::app
