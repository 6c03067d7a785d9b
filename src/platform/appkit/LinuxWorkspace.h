#pragma once

#include "platform/appkit/Workspace.h"
#include "platform/async/MainActor.h"

namespace tidewell::platform {

// Programs on Linux carry no bundle identifiers and desktops share no
// activation notice, so this workspace lists no application and reports no
// activation. The running-application blocker reads the process table instead.
// URLs open through `xdg-open`.
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(MainActor& mainActor) : mainActor_(mainActor) {}

    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
    WorkspaceObserverToken addDidActivateApplicationObserver(std::function<void()> action) override;
    void removeObserver(WorkspaceObserverToken token) override;
    // Only absolute URLs: the text is one argument of `xdg-open`, started
    // without a shell, and the main actor collects its exit.
    bool open(const URL& url) override;

private:
    MainActor& mainActor_;
    WorkspaceObserverToken nextToken_ = 1;
};

}  // namespace tidewell::platform
