#include "platform/appkit/URLOpener.h"

#include <string>

namespace tidewell::platform {

bool URLOpener::open(const URL& url, std::function<void()> failed) const {
    // The URL may carry secrets in its query, so it never reaches the log.
    if (url.absoluteString().starts_with('-')) {
        logger_.error("Refused to open a URL that begins with \"-\": {}", Private{url.absoluteString()});
        return false;
    }
    if (!url.scheme()) {
        logger_.error("Refused to open a URL without a scheme: {}", Private{url.absoluteString()});
        return false;
    }
    // What xdg-open and the helpers it tries print (six "not found" lines
    // on a machine without a desktop browser) is for the debug log only.
    const auto launched = launcher_->launch(
        {"xdg-open", url.absoluteString()},
        [logger = logger_, failed = std::move(failed)](int status) {
            if (status == 0) return;
            // Whoever is told says it clearly, in one line of its own.
            if (failed) {
                logger.debug("xdg-open could not open a URL (exit status {})", Public{status});
                failed();
                return;
            }
            logger.error("xdg-open could not open a URL (exit status {})", Public{status});
        },
        [logger = logger_, url = url.absoluteString()](std::string_view line) {
            // The URL may carry secrets in its query, as above.
            constexpr std::string_view placeholder = "<URL>";
            std::string shown(line);
            for (auto at = shown.find(url); at != std::string::npos; at = shown.find(url, at + placeholder.size()))
                shown.replace(at, url.size(), placeholder);
            logger.debug("xdg-open: {}", Public{shown});
        });
    if (!launched) {
        const auto reason = launched.error().message();
        logger_.error("Could not start xdg-open to open a URL: {}", Public{reason});
        return false;
    }
    return true;
}

}  // namespace tidewell::platform
