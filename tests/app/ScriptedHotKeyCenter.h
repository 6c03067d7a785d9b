/*
 * A scripted HotKeyCenter for tests. registerHotKey records every request in `registrations`,
 * duplicates included, and answers with `registers`. installHandler keeps the handler only while
 * `installs` is true, and press() calls whichever handler is installed. A press made with no
 * handler installed, after removeHandler() or a refused install, does nothing.
 */
#pragma once

#include "platform/appkit/HotKeyCenter.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tidewell::testing {

// A desktop that hands presses to whatever handler is installed.
struct ScriptedHotKeyCenter final : platform::HotKeyCenter {
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        platform::HotKeyIdentifier identifier;
        bool operator==(const Registration&) const = default;
    };

    bool installHandler(std::function<void(const platform::HotKeyIdentifier&)> newHandler) override {
        // A refused install leaves any earlier handler in place.
        if (!installs) return false;
        handler = std::move(newHandler);
        return true;
    }
    void removeHandler() override { handler = nullptr; }
    bool registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                        const platform::HotKeyIdentifier& identifier) override {
        // Recorded even when `registers` makes the registration fail.
        registrations.push_back({keyCode, modifiers, identifier});
        return registers;
    }
    void press(const platform::HotKeyIdentifier& identifier) const {
        if (handler) handler(identifier);
    }

    bool installs = true;
    bool registers = true;
    std::function<void(const platform::HotKeyIdentifier&)> handler;
    std::vector<Registration> registrations;
};

}  // namespace tidewell::testing
