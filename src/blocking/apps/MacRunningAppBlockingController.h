#pragma once

#include "blocking/apps/AppBlockingControlling.h"
#include "blocking/apps/RunningAppBlockingWorkspace.h"
#include "platform/logging/Logger.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tidewell {

// Enforces the blocked applications: when blocking starts, and each time any
// application becomes active while it lasts, every running blocked application
// is hidden, or terminated when it cannot be hidden. Lives on the main actor.
class MacRunningAppBlockingController final : public AppBlockingControlling,
                                              public std::enable_shared_from_this<MacRunningAppBlockingController> {
public:
    static std::shared_ptr<MacRunningAppBlockingController> create(
        std::shared_ptr<RunningAppBlockingWorkspace> workspace, platform::Logger logger);
    ~MacRunningAppBlockingController() override;
    MacRunningAppBlockingController(const MacRunningAppBlockingController&) = delete;
    MacRunningAppBlockingController& operator=(const MacRunningAppBlockingController&) = delete;

    void apply(const std::vector<MacBlockedApp>& blockedApps) override;

private:
    MacRunningAppBlockingController(std::shared_ptr<RunningAppBlockingWorkspace> workspace, platform::Logger logger)
        : workspace_(std::move(workspace)),
          logger_(std::move(logger)) {}

    void observeActivationsIfNeeded();
    void stopObservingActivations();
    void enforce();

    const std::shared_ptr<RunningAppBlockingWorkspace> workspace_;
    const platform::Logger logger_;
    std::set<std::string, std::less<>> blockedBundleIdentifiers_;
    // An application that ignores termination would otherwise be logged on
    // every pass; forgotten when blocking ends.
    std::set<std::string, std::less<>> loggedHideFailures_;
    std::optional<platform::WorkspaceObserverToken> activationObserver_;
};

}  // namespace tidewell
