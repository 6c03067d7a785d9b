#pragma once

#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

// The text with token values, bearer credentials and anything shaped like a
// signed web token blanked out, whatever the case of their keys.
std::string redactSensitiveText(std::string_view text);

// The web service's issue form on the sign-in page's site: its path made
// "/report-issue" and its query exactly "source" = "macos", the title as given
// and, when the description is not blank, the description trimmed and redacted.
platform::URL reportIssueURL(const platform::URL& base, std::string_view title,
                             const std::optional<std::string>& description);

// Whether an issue report may be opened in the browser: an absolute "https"
// address, or "http" on this machine's loopback host (a local deployment). A
// relative reference would open as a file path, and other schemes reach
// handlers that are no web page.
bool isOpenableIssueReportURL(const platform::URL& url);

// Hands an openable issue report to `openURL`; any other is only logged.
void openIssueReport(const platform::URL& url, const std::function<void(const platform::URL&)>& openURL,
                     const platform::Logger& logger);

}  // namespace tidewell
