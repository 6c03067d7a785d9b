#pragma once

#include "blocking/apps/RunningAppBlockingWorkspace.h"
#include "platform/appkit/Workspace.h"
#include "platform/async/MainActor.h"

#include <memory>

namespace tidewell {

// The running-application blocker's view of the platform workspace. Each
// activation starts a task on the main actor that runs the action.
class NSWorkspaceRunningAppBlockingWorkspace final : public RunningAppBlockingWorkspace {
public:
    NSWorkspaceRunningAppBlockingWorkspace(std::shared_ptr<platform::Workspace> workspace,
                                           platform::MainActor& mainActor)
        : workspace_(std::move(workspace)),
          mainActor_(mainActor) {}

    std::vector<std::shared_ptr<RunningAppBlockingApplication>> runningApplications() override;
    platform::WorkspaceObserverToken addActivationObserver(std::function<void()> action) override;
    void removeActivationObserver(platform::WorkspaceObserverToken token) override;

private:
    std::shared_ptr<platform::Workspace> workspace_;
    platform::MainActor& mainActor_;
};

}  // namespace tidewell
