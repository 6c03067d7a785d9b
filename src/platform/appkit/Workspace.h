#pragma once

#include "platform/appkit/RunningApplication.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tidewell::platform {

using WorkspaceObserverToken = std::uint64_t;

// The desktop session's applications and their activations.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::vector<std::shared_ptr<RunningApplication>> runningApplications() = 0;
    // The action runs on the main thread each time any application becomes active.
    virtual WorkspaceObserverToken addDidActivateApplicationObserver(std::function<void()> action) = 0;
    virtual void removeObserver(WorkspaceObserverToken token) = 0;
    // Hands the URL to the desktop's default handler (the browser for web
    // addresses and pages); answers whether that could be started.
    virtual bool open(const URL& url) = 0;

    std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        std::string_view bundleIdentifier);
};

}  // namespace tidewell::platform
