/*
 * Wires start-up and the app's entry points. After launch it applies the login default, makes the
 * update controller and release-policy store, gathers the stores and builds the menu-bar
 * controller. URLs and second-start messages later go to the auth store or the command center.
 * Terminate requests go to the menu-bar controller.
 */
#include "app/shell/AppDelegate.h"

#include "app/common/AppEnvironment.h"
#include "app/shell/StartArguments.h"
#include "platform/async/MainActorAssertion.h"

namespace tidewell::app {

void AppDelegate::applicationDidFinishLaunching(const platform::ProcessEnvironment& environment) {
    // Returning here leaves menuBarController_ null, so applicationShouldTerminate then allows
    // quitting at once.
    if (isRunningUnderTestsOrPreviews(environment)) return;
    components_.launchAtLoginController()->applyDefaultIfNeeded();
    auto updateController = components_.makeUpdateController();
    auto releasePolicyStore = components_.makeReleasePolicyStore();
    // Observing starts before the store goes into the stores bundle; the delegate keeps its own
    // reference as well.
    releasePolicyStore->startObserving();
    updateController_ = updateController;
    releasePolicyStore_ = releasePolicyStore;

    AppStores stores;
    stores.authStore = components_.authStore();
    stores.focusSessionStore = components_.focusSessionStore();
    stores.blockingDataStore = components_.makeWebsiteBlockingStore();
    stores.routineBreakStore = components_.makeRoutineBreakStore();
    // The one store made here rather than asked of the components.
    stores.blockingEnforcementStore = std::make_shared<WebsiteBlockingEnforcementStore>();
    stores.appBlockingSelectionStore = components_.makeAppBlockingSelectionStore();
    stores.releasePolicyStore = std::move(releasePolicyStore);
    stores.updateChecker = std::move(updateController);
    stores.deploymentConnection = components_.deploymentConnection();
    menuBarController_ = MenuBarController::create(std::move(stores), components_.makeMenuBarParts(), commandCenter_,
                                                   mainActor_, clock_);
}

void AppDelegate::open(const std::vector<platform::URL>& urls) {
    platform::assertOnMainActor();
    if (urls.empty()) return;
    // Runs as a posted task rather than inline; the clock is captured by reference, so the time is
    // read when the task runs, not when the URL arrived.
    mainActor_.post([authStore = components_.authStore(), url = urls.front(), &clock = clock_] {
        authStore->handleCallbackURL(url, platform::Instant(clock.now()));
    });
}

platform::TerminateReply AppDelegate::applicationShouldTerminate() {
    if (!menuBarController_) return platform::TerminateReply::terminateNow;
    if (!menuBarController_->terminationGuard().shouldAllowTermination())
        return platform::TerminateReply::terminateCancel;
    // A signal cannot ask, and a quit from the menu or the page has asked already: the log keeps what is lost.
    menuBarController_->reportUnsentChangesAtQuit();
    return platform::TerminateReply::terminateNow;
}

void AppDelegate::receiveFromSecondStart(std::string_view message) {
    platform::assertOnMainActor();
    if (message == showMessage) {
        commandCenter_.showTidewell();
        return;
    }
    // Any other text that parses as a URL is handled as an opened URL; text that parses as neither
    // is dropped.
    if (auto url = platform::URL::fromString(message)) open({std::move(*url)});
}

}  // namespace tidewell::app
