/*
 * Keeps the set of blocked identifiers and, through the workspace, hides or terminates running
 * applications that carry one. `apply` replaces the set and tells the workspace. It then either
 * stops the activation observer when the set is empty, or registers it once and enforces at once;
 * each activation calls `enforce` again.
 */
#include "blocking/apps/MacRunningAppBlockingController.h"

#include "platform/async/MainActorAssertion.h"

namespace tidewell {

std::shared_ptr<MacRunningAppBlockingController> MacRunningAppBlockingController::create(
    std::shared_ptr<RunningAppBlockingWorkspace> workspace, platform::Logger logger) {
    return std::shared_ptr<MacRunningAppBlockingController>(
        new MacRunningAppBlockingController(std::move(workspace), std::move(logger)));
}

MacRunningAppBlockingController::~MacRunningAppBlockingController() {
    stopObservingActivations();
}

void MacRunningAppBlockingController::apply(const std::vector<MacBlockedApp>& blockedApps) {
    platform::assertOnMainActor();
    blockedBundleIdentifiers_.clear();
    for (const auto& app : blockedApps) blockedBundleIdentifiers_.insert(app.bundleIdentifier);
    workspace_->blockedAppsChanged(blockedApps);
    // Forgetting logged failures here means a hide failure is logged again during the next
    // blocking period.
    if (blockedBundleIdentifiers_.empty()) {
        loggedHideFailures_.clear();
        stopObservingActivations();
        return;
    }
    observeActivationsIfNeeded();
    enforce();
}

void MacRunningAppBlockingController::observeActivationsIfNeeded() {
    if (activationObserver_) return;
    // Captures a weak pointer so the workspace's observer does not keep the controller alive; the
    // destructor removes it.
    activationObserver_ = workspace_->addActivationObserver([weakController = weak_from_this()] {
        if (const auto controller = weakController.lock()) controller->enforce();
    });
}

void MacRunningAppBlockingController::stopObservingActivations() {
    if (!activationObserver_) return;
    // The token is cleared before removal, so a second call does nothing.
    workspace_->removeActivationObserver(*std::exchange(activationObserver_, std::nullopt));
}

void MacRunningAppBlockingController::enforce() {
    platform::assertOnMainActor();
    if (blockedBundleIdentifiers_.empty()) return;
    for (const auto& application : workspace_->runningApplications()) {
        const auto bundleIdentifier = application->bundleIdentifier();
        // Applications without an identifier are never touched.
        if (!bundleIdentifier || !blockedBundleIdentifiers_.contains(*bundleIdentifier)) continue;
        if (application->isTerminated()) continue;
        // Where hiding is not offered at all, terminating is the plan, not a failure.
        if (application->offersHiding()) {
            if (application->hide()) continue;
            // Logged once per identifier until blocking ends; termination is still attempted on
            // every pass.
            if (loggedHideFailures_.insert(*bundleIdentifier).second)
                logger_.error("Hide failed for a blocked app; attempting termination");
        }
        application->terminate();
    }
}

}  // namespace tidewell
