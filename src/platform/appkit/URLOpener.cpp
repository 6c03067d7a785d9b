#include "platform/appkit/URLOpener.h"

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
    const auto launched = launcher_->launch(
        {"xdg-open", url.absoluteString()}, [logger = logger_, failed = std::move(failed)](int status) {
            if (status == 0) return;
            logger.error("xdg-open could not open a URL (exit status {})", Public{status});
            if (failed) failed();
        });
    if (!launched) {
        const auto reason = launched.error().message();
        logger_.error("Could not start xdg-open to open a URL: {}", Public{reason});
        return false;
    }
    return true;
}

}  // namespace tidewell::platform
