#pragma once

#include "account/AuthStore.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "app/common/AppStores.h"
#include "app/common/TidewellCommandCenter.h"
#include "app/popover/PopoverContentInputs.h"
#include "app/settings/LaunchAtLoginController.h"
#include "app/shell/BlockingEnforcement.h"
#include "app/shell/GlobalHotKeyController.h"
#include "app/shell/Popover.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusItemPresenter.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "blocking/policy/BlockingQuitState.h"
#include "blocking/policy/BlockingTerminationGuard.h"
#include "focus/BreakTakeoverController.h"
#include "focus/FocusSessionStore.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/ScreenSet.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/async/RepeatingTimer.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/Instant.h"
#include "platform/foundation/URL.h"
#include "platform/logging/Logger.h"
#include "platform/reactive/Cancellable.h"
#include "routines/WebsiteBlockingStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::app {

// The composition root and owner of the main loop: holds every store and
// controller, and once a second and after every relevant store change runs
// enforcement, the break takeover, the command center's facts and the status
// item; it also carries out the commands of the popover, the command center
// and the hot key. Every closure it hands out holds it weakly. Main actor only.
class MenuBarController final : public std::enable_shared_from_this<MenuBarController> {
public:
    static constexpr auto refreshInterval = std::chrono::seconds(1);
    static constexpr auto previewBreakLength = std::chrono::seconds(10);

    // What the platform gives the controller to build its own parts from.
    struct Parts {
        std::shared_ptr<StatusItem> statusItem;
        std::shared_ptr<Popover> popover;
        std::function<void()> registerFonts;
        std::shared_ptr<WebsiteBlockingControlling> websiteBlockingController;
        std::shared_ptr<AppBlockingControlling> appBlockingController;
        // The displays the break takeover covers.
        std::shared_ptr<platform::ScreenSet> screens;
        PopoverContentFactory makePopoverContent;
        std::shared_ptr<LaunchAtLoginController> launchAtLoginController;
        // Shows the blocked-quit alert; returns at once.
        std::shared_ptr<platform::AlertPresenter> alertPresenter;
        // Asks the application to terminate, which asks its delegate again.
        std::function<void()> terminateApplication;
        // Opens the web service's issue form; it needs no controller.
        std::function<void()> reportIssue;
        // Where the advance-timer shortcut is registered; none leaves the app without it.
        std::shared_ptr<platform::HotKeyCenter> hotKeyCenter;
        // What enforcement falls back on until the live queries deliver; none keeps nothing.
        std::shared_ptr<EnforcementSnapshotFile> enforcementSnapshotFile;
        platform::Logger logger{std::string(platform::tidewellLogSubsystem), "Application"};
    };

    // Builds the parts and runs the set-up: the popover, the command center,
    // the store observations, the timer and a first refresh.
    static std::shared_ptr<MenuBarController> create(AppStores stores, Parts parts,
                                                     TidewellCommandCenter& commandCenter,
                                                     platform::MainActor& mainActor, platform::Clock& clock);

    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    // One run of the loop; it never waits, so runs never interleave.
    void refresh(platform::Instant now);
    void handleAuthStateChange(const AuthStore::State& state);

    void togglePopover();
    // Shown already, it stays shown.
    void showPopover();
    void closePopover();

    const AppStores& stores() const { return stores_; }
    const std::shared_ptr<AppBlockingEnforcementStore>& appBlockingEnforcementStore() const {
        return enforcement_.appBlockingEnforcementStore();
    }
    const std::shared_ptr<BreakTakeoverController>& breakTakeoverController() const { return breakTakeoverController_; }

    // What keeps the application from quitting: the blocked sites and
    // applications the last refresh published, and a running routine break.
    BlockingQuitState quitState() const;
    // Created on first use, then kept; it holds the controller weakly.
    const BlockingTerminationGuard& terminationGuard();
    void presentBlockedQuitAlert();
    // Refuses with the alert while blocking; asks first while a change has not
    // reached the server; otherwise asks the application to terminate.
    void quitIfAllowed();
    // Logs the changes a quit about to happen loses, for a quit that could not ask (a signal's).
    void reportUnsentChangesAtQuit() const;
    // Empties the application selections, in memory and in their file, then
    // refreshes; does nothing at all while anything blocks.
    void clearLocalAppBlockingData();
    // Shows the break takeover over a ten-second break that is never sent anywhere.
    void previewBreakTakeover();
    // Opens the web service's issue form, titled for this build, on the sign-in page's site.
    static void reportIssue(const platform::URL& signInURL, const platform::InfoDictionary& info,
                            const std::function<void(const platform::URL&)>& openURL, const platform::Logger& logger);
    // Advances the focus timer in a task of its own, when `authStore` holds a token.
    void advanceFocusTimer(const std::shared_ptr<AuthStore>& authStore);

private:
    MenuBarController(AppStores stores, Parts parts, TidewellCommandCenter& commandCenter,
                      platform::MainActor& mainActor, platform::Clock& clock);

    void configurePopover(const PopoverContentFactory& makeContent);
    void wireCommandCenter();
    // Hooks the sign-in store's questions and notices to the controller's alerts.
    void refuseSignInChangesWhileBlocking();
    void presentAlert(const platform::Alert& alert);
    // The signed-out reaction; only a real sign-out forgets what enforcement keeps.
    void endSignedInSession(bool signedOut);
    // The deployment keeps refusing the token the focus session or the routines are read with.
    void noticeTokenRefusal();
    void observeStores();
    void registerHotKey();
    void startTimer();
    // Runs `action` on the controller, unless it is gone by then.
    std::function<void()> weakly(void (MenuBarController::*action)());
    // Runs `action` with the controller in a main-actor task of its own, unless it is gone by then.
    void later(std::function<void(MenuBarController&)> action);
    BreakTakeoverController::SkipBreak skipBreakAction() const;
    // The timer's run: the status item then shows the time of this tick until the next.
    void tick(platform::Instant instant);
    platform::Instant now() const { return platform::Instant(clock_.now()); }

    AppStores stores_;
    StatusItemPresenter statusItemPresenter_;
    std::shared_ptr<Popover> popover_;
    std::shared_ptr<LaunchAtLoginController> launchAtLoginController_;
    BlockingEnforcement enforcement_;
    std::shared_ptr<BreakTakeoverController> breakTakeoverController_;
    std::shared_ptr<platform::AlertPresenter> alertPresenter_;
    std::function<void()> terminateApplication_;
    platform::Logger logger_;
    std::function<void()> reportIssue_;
    std::shared_ptr<platform::HotKeyCenter> hotKeyCenter_;
    // Held only while the shortcut is registered.
    std::shared_ptr<GlobalHotKeyController> advanceTimerHotKeyController_;
    std::optional<BlockingTerminationGuard> terminationGuard_;
    TidewellCommandCenter& commandCenter_;
    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::vector<platform::Cancellable> cancellables_;
    std::unique_ptr<platform::RepeatingTimer> timer_;
    // Ends the takeover preview that shows, if it still does then.
    platform::Cancellable previewEnd_;
};

}  // namespace tidewell::app
