#pragma once

#include "platform/appkit/Workspace.h"

namespace tidewell::platform {

// Programs on Linux carry no bundle identifiers and desktops share no
// activation notice, so this workspace lists no application and reports no
// activation. The running-application blocker reads the process table instead.
class LinuxWorkspace final : public Workspace {
public:
    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    WorkspaceObserverToken addDidActivateApplicationObserver(std::function<void()> action) override;
    void removeObserver(WorkspaceObserverToken token) override;

private:
    WorkspaceObserverToken nextToken_ = 1;
};

}  // namespace tidewell::platform
