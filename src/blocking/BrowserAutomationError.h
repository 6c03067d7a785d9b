#pragma once

#include <string>

namespace tidewell {

// Why reading or setting a browser's tab failed.
struct BrowserAutomationError {
    enum class Kind { appleScript, scriptInitializationFailed };

    static BrowserAutomationError appleScript(std::string message) { return {Kind::appleScript, std::move(message)}; }
    static BrowserAutomationError scriptInitializationFailed() { return {Kind::scriptInitializationFailed, {}}; }

    std::string errorDescription() const;

    Kind kind = Kind::appleScript;
    // The script facility's error information, for `appleScript`.
    std::string message;

    bool operator==(const BrowserAutomationError&) const = default;
};

}  // namespace tidewell
