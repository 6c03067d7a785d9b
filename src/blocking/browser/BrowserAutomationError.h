#pragma once

#include <string>

namespace tidewell {

// Why reading or setting a browser's tab failed.
struct BrowserAutomationError {
    enum class Kind { appleScript, scriptInitializationFailed, browserExtension };

    static BrowserAutomationError appleScript(std::string message) { return {Kind::appleScript, std::move(message)}; }
    static BrowserAutomationError scriptInitializationFailed() { return {Kind::scriptInitializationFailed, {}}; }
    // Where tabs are reached through our browser extension instead of scripts.
    static BrowserAutomationError browserExtension(std::string message) {
        return {Kind::browserExtension, std::move(message)};
    }

    std::string errorDescription() const;

    Kind kind = Kind::appleScript;
    // The script facility's error information, for `appleScript`; what went
    // wrong, for `browserExtension`.
    std::string message;

    bool operator==(const BrowserAutomationError&) const = default;
};

}  // namespace tidewell
