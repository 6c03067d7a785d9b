#pragma once

#include "platform/appkit/ProcessLauncher.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"

#include <functional>
#include <memory>

namespace tidewell::platform {

// Opens URLs with the desktop's handler for their scheme (the default browser
// for web pages) through `xdg-open`.
class URLOpener final {
public:
    URLOpener(std::shared_ptr<ProcessLauncher> launcher, Logger logger)
        : launcher_(std::move(launcher)),
          logger_(std::move(logger)) {}

    // Refuses, and logs, a URL without a scheme, which names no handler, and
    // one beginning with "-", which `xdg-open` would read as an option.
    // Returns at once, answering whether `xdg-open` started; a failure is
    // logged. An `xdg-open` that started but could not open the URL is
    // logged once it has ended, and told to `failed` (on the main actor).
    bool open(const URL& url, std::function<void()> failed = nullptr) const;

private:
    std::shared_ptr<ProcessLauncher> launcher_;
    Logger logger_;
};

}  // namespace tidewell::platform
