/*
 * Lists no applications and never calls an observer, yet each added observer gets its own token,
 * counting up from 1.
 */
#include "platform/appkit/LinuxWorkspace.h"

namespace tidewell::platform {

std::vector<std::shared_ptr<RunningApplication>> LinuxWorkspace::runningApplications() {
    return {};
}

WorkspaceObserverToken LinuxWorkspace::addDidActivateApplicationObserver(std::function<void()>) {
    return nextToken_++;
}

void LinuxWorkspace::removeObserver(WorkspaceObserverToken) {}

}  // namespace tidewell::platform
