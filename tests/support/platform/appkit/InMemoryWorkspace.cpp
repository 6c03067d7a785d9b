/*
 * Implements the fake workspace and applications. Each request bumps a counter or records its
 * argument, and outcomes follow the test-set flags.
 */
#include "support/platform/appkit/InMemoryWorkspace.h"

#include <algorithm>

namespace tidewell::platform {

bool InMemoryRunningApplication::hide() {
    ++hideRequests;
    // A failed hide is still counted in hideRequests but leaves hidden unchanged.
    if (hideSucceeds) hidden = true;
    return hideSucceeds;
}

bool InMemoryRunningApplication::terminate() {
    ++terminateRequests;
    // Termination always succeeds and is never refused.
    terminated = true;
    return true;
}

std::shared_ptr<InMemoryRunningApplication> InMemoryWorkspace::launch(std::optional<std::string> bundleIdentifier) {
    auto application = std::make_shared<InMemoryRunningApplication>(std::move(bundleIdentifier));
    applications_.push_back(application);
    return application;
}

void InMemoryWorkspace::quit(const std::shared_ptr<RunningApplication>& application) {
    // Removes by pointer identity. An application not launched here is ignored, and the object
    // itself stays alive for other holders.
    std::erase(applications_, application);
}

void InMemoryWorkspace::activateApplication() {
    // Copied so that an observer may add or remove observers.
    const auto observers = observers_;
    for (const auto& [token, action] : observers) action();
}

std::vector<std::shared_ptr<RunningApplication>> InMemoryWorkspace::runningApplications() {
    return applications_;
}

WorkspaceObserverToken InMemoryWorkspace::addDidActivateApplicationObserver(std::function<void()> action) {
    // Tokens start at 1 and only increase, so a removed token is never handed out again.
    const auto token = nextToken_++;
    observers_.emplace(token, std::move(action));
    return token;
}

void InMemoryWorkspace::removeObserver(WorkspaceObserverToken token) {
    observers_.erase(token);
}

bool InMemoryWorkspace::open(const URL& url) {
    openedURLs.push_back(url);
    return openSucceeds;
}

}  // namespace tidewell::platform
