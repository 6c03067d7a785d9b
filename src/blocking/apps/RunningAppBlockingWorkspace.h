#pragma once

#include "blocking/apps/MacBlockedApp.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"

#include <functional>
#include <memory>
#include <vector>

namespace tidewell {

// The platform's running-application object serves as is.
using RunningAppBlockingApplication = platform::RunningApplication;

// What the running-application blocker needs of the desktop session.
class RunningAppBlockingWorkspace {
public:
    virtual ~RunningAppBlockingWorkspace() = default;

    virtual std::vector<std::shared_ptr<RunningAppBlockingApplication>> runningApplications() = 0;
    // `action` runs on the main actor each time any application becomes active.
    virtual platform::WorkspaceObserverToken addActivationObserver(std::function<void()> action) = 0;
    virtual void removeActivationObserver(platform::WorkspaceObserverToken token) = 0;
    // The applications blocked from now on, as chosen. A workspace that tells
    // applications apart by their desktop entries knows these also by what
    // their entries named, once an entry is hidden, removed or renamed.
    virtual void blockedAppsChanged(const std::vector<MacBlockedApp>& /*blockedApps*/) {}
};

}  // namespace tidewell
