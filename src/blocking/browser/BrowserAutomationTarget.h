#pragma once

#include <string>
#include <vector>

namespace tidewell {

// A browser whose front tab can be read and set by script.
struct BrowserAutomationTarget {
    // Selects the scripts' wording for the browser's tab.
    enum class ScriptFamily { chromium, safari };

    std::string displayName;
    std::string bundleIdentifier;
    ScriptFamily scriptFamily = ScriptFamily::chromium;

    // The ten browsers the application speaks to, in the order it checks them.
    static const std::vector<BrowserAutomationTarget>& supportedBrowsers();

    bool operator==(const BrowserAutomationTarget&) const = default;
};

}  // namespace tidewell
