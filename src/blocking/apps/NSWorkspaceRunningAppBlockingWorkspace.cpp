/*
 * Passes running applications and observer removal straight to the platform workspace, and routes
 * activation notices to the main actor.
 */
#include "blocking/apps/NSWorkspaceRunningAppBlockingWorkspace.h"

namespace tidewell {

std::vector<std::shared_ptr<RunningAppBlockingApplication>>
NSWorkspaceRunningAppBlockingWorkspace::runningApplications() {
    return workspace_->runningApplications();
}

platform::WorkspaceObserverToken NSWorkspaceRunningAppBlockingWorkspace::addActivationObserver(
    std::function<void()> action) {
    // Posting keeps the action on the main actor; `mainActor_` is captured by reference and must
    // outlive the observer.
    return workspace_->addDidActivateApplicationObserver(
        [&mainActor = mainActor_, action = std::move(action)] { mainActor.post(action); });
}

void NSWorkspaceRunningAppBlockingWorkspace::removeActivationObserver(platform::WorkspaceObserverToken token) {
    workspace_->removeObserver(token);
}

}  // namespace tidewell
