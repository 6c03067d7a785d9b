#pragma once

#include "platform/appkit/URLOpener.h"
#include "platform/appkit/Workspace.h"

namespace tidewell::platform {

// Programs on Linux carry no bundle identifiers and desktops share no
// activation notice, so this workspace lists no application and reports no
// activation. The running-application blocker reads the process table instead.
// URLs open through `xdg-open`.
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(URLOpener opener) : opener_(std::move(opener)) {}

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    WorkspaceObserverToken addDidActivateApplicationObserver(std::function<void()> action) override;
    void removeObserver(WorkspaceObserverToken token) override;
    bool open(const URL& url) override { return opener_.open(url); }

private:
    URLOpener opener_;
    WorkspaceObserverToken nextToken_ = 1;
};

}  // namespace tidewell::platform
