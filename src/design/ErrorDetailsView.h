#pragma once

#include "platform/appkit/Pasteboard.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tidewell {

// What the error details reach outside the view: where copies go, the page
// whose site takes issue reports, and the opener that hands a URL to the browser.
struct ErrorDetailsServices {
    std::shared_ptr<platform::Pasteboard> pasteboard;
    platform::URL signInURL;
    std::function<void(const platform::URL&)> openURL;
    platform::Logger logger;
};

// A failure the user may want to report: its title, the technical details
// (redacted) behind a disclosure with a copy button, and a button that opens
// the web service's issue form filled in with both.
struct ErrorDetailsView {
    std::string title;
    std::optional<std::string> details;
    std::shared_ptr<const ErrorDetailsServices> services;

    platform::ui::View body(platform::ui::BuildContext& context) const;

    // Replaces the pasteboard's contents with the redacted details, as shown.
    void copyDetails() const;
    // Opens the issue form, unless its address is not one a browser should
    // open (see `isOpenableIssueReportURL`), which is logged instead.
    void reportIssue() const;
};

}  // namespace tidewell
