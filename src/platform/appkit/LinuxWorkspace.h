#pragma once

#include "platform/appkit/Workspace.h"

namespace tidewell::platform {

// Linux desktops offer no safe way to hide or ask another program to quit, and
// programs carry no bundle identifiers, so this workspace lists no application
// and reports no activation.
class LinuxWorkspace final : public Workspace {
public:
    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    WorkspaceObserverToken addDidActivateApplicationObserver(std::function<void()> action) override;
    void removeObserver(WorkspaceObserverToken token) override;

private:
    WorkspaceObserverToken nextToken_ = 1;
};

}  // namespace tidewell::platform
