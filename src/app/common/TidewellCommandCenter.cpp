/*
 * Holds the one shared command center and runs its actions through a guard. An action runs only
 * when its check allows it and a handler has been set, so an unset handler does nothing. Three
 * actions pass true; the others pass their can-check, evaluated at the time of the call.
 */
#include "app/common/TidewellCommandCenter.h"

#include "platform/async/MainActorAssertion.h"

namespace tidewell::app {
namespace {

void runIf(bool allowed, const std::function<void()>& handler) {
    if (allowed && handler) handler();
}

}  // namespace

// A function-local static, built on the first call and the same object after that.
TidewellCommandCenter& TidewellCommandCenter::shared() {
    static TidewellCommandCenter center;
    return center;
}

void TidewellCommandCenter::update(bool signedIn, bool blockingActive, std::int64_t appCount) {
    // Checked before any write, since every assignment notifies subscribers.
    platform::assertOnMainActor();
    isSignedIn = signedIn;
    isBlockingActive = blockingActive;
    selectedAppCount = appCount;
}

void TidewellCommandCenter::showTidewell() const {
    runIf(true, showTidewellHandler);
}
void TidewellCommandCenter::advanceTimer() const {
    runIf(canAdvanceTimer(), advanceTimerHandler);
}
void TidewellCommandCenter::checkForUpdates() const {
    runIf(true, checkForUpdatesHandler);
}
void TidewellCommandCenter::reportIssue() const {
    runIf(true, reportIssueHandler);
}
void TidewellCommandCenter::clearLocalAppBlockingData() const {
    runIf(canClearLocalAppBlockingData(), clearLocalAppBlockingDataHandler);
}
void TidewellCommandCenter::quit() const {
    runIf(canQuit(), quitHandler);
}

}  // namespace tidewell::app
