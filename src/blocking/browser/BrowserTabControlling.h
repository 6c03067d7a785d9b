#pragma once

#include "blocking/browser/BrowserAutomationError.h"
#include "platform/foundation/URL.h"

#include <expected>
#include <optional>

namespace tidewell {

// The active tab of one browser's front window.
class BrowserTabControlling {
public:
    virtual ~BrowserTabControlling() = default;

    // Nothing when the browser is not running, has no window or shows no URL.
    virtual std::expected<std::optional<platform::URL>, BrowserAutomationError> currentTabURL() = 0;
    // Does nothing when the browser is not running or has no window.
    virtual std::expected<void, BrowserAutomationError> setCurrentTabURL(const platform::URL& url) = 0;
};

}  // namespace tidewell
