#pragma once

#include "account/AuthStore.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "app/common/AppStores.h"
#include "app/common/TidewellCommandCenter.h"
#include "app/popover/PopoverContentInputs.h"
#include "app/settings/LaunchAtLoginController.h"
#include "app/shell/EnforcementSnapshotFile.h"
#include "app/shell/GlobalHotKeyController.h"
#include "app/shell/Popover.h"
#include "app/shell/StatusItem.h"
#include "blocking/apps/AppBlockingControlling.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/policy/AppBlockingCoordinator.h"
#include "blocking/policy/BlockedDomainsCache.h"
#include "blocking/policy/BlockingQuitState.h"
#include "blocking/policy/BlockingTerminationGuard.h"
#include "blocking/policy/EnforcementStore.h"
#include "blocking/policy/FocusBlockingCoordinator.h"
#include "blocking/policy/WebsiteBlockingControlling.h"
#include "focus/BreakTakeoverController.h"
#include "focus/FocusSessionStore.h"
#include "focus/MenuBarTimerDisplay.h"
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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tidewell::app {

// The composition root and owner of the main loop: holds every store,
// coordinator and controller that enforcement needs, and once a second and
// after every relevant store change turns the focus session, the routines,
// the routine break and the application selections into website and
// application enforcement, the command center's facts and the status item.
// Every closure it hands out holds it weakly. Main actor only.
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
        return appBlockingEnforcementStore_;
    }
    const std::shared_ptr<BreakTakeoverController>& breakTakeoverController() const { return breakTakeoverController_; }

    // What keeps the application from quitting: the blocked sites and
    // applications the last refresh published, and a running routine break.
    BlockingQuitState quitState() const;
    // Created on first use, then kept; it holds the controller weakly.
    const BlockingTerminationGuard& terminationGuard();
    void presentBlockedQuitAlert();
    // Refuses with the alert while blocking; otherwise asks the application to terminate.
    void quitIfAllowed();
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
    void refuseAccountSwitchWhileBlocking();
    void observeStores();
    void registerHotKey();
    void startTimer();
    // What enforcement reads: the live session and routines once they have
    // loaded; until then, while the same subject is signed in, the kept ones.
    struct EnforcementInputs {
        std::optional<FocusSession> session;
        const WebsiteBlockingSnapshot& routines;
    };
    EnforcementInputs enforcementInputs() const;
    // Keeps the live session and routines once both have loaded.
    void keepEnforcementSnapshot();
    // Runs `action` on the controller, unless it is gone by then.
    std::function<void()> weakly(void (MenuBarController::*action)());
    // Runs `action` with the controller in a main-actor task of its own, unless it is gone by then.
    void later(std::function<void(MenuBarController&)> action);
    BreakTakeoverController::SkipBreak skipBreakAction() const;
    // Works out and applies what the session, the routines, the break and the selections block now.
    void enforce(const std::optional<FocusSession>& enforcedSession, const WebsiteBlockingSnapshot& snapshot,
                 platform::Instant now);
    // The timer's run: the status item then shows the time of this tick until the next.
    void tick(platform::Instant instant);
    // The instant the status item shows at `now`: the latest tick's while it is the
    // current one, as a page's timeline shows its own, so that a run between ticks
    // does not draw the strip ahead of a dial on the page.
    platform::Instant displayInstant(platform::Instant now) const;
    void showIdleStatusItem();
    void showTimerStatusItem(const std::string& text, MenuBarTimerDisplay::Phase phase);
    platform::Instant now() const { return platform::Instant(clock_.now()); }

    AppStores stores_;
    std::shared_ptr<StatusItem> statusItem_;
    std::shared_ptr<Popover> popover_;
    std::shared_ptr<LaunchAtLoginController> launchAtLoginController_;
    FocusBlockingCoordinator blockingCoordinator_;
    std::shared_ptr<AppBlockingEnforcementStore> appBlockingEnforcementStore_;
    AppBlockingCoordinator appBlockingCoordinator_;
    std::shared_ptr<BreakTakeoverController> breakTakeoverController_;
    std::shared_ptr<platform::AlertPresenter> alertPresenter_;
    std::function<void()> terminateApplication_;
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
    std::optional<MenuBarTimerDisplay> lastDisplay_;
    std::optional<platform::Instant> lastTick_;
    // Ends the takeover preview that shows, if it still does then.
    platform::Cancellable previewEnd_;
    std::shared_ptr<EnforcementSnapshotFile> enforcementSnapshotFile_;
    // Over the routines enforcement reads; dropped whenever they change.
    std::optional<BlockedDomainsCache> blockedDomainsCache_;
    const WebsiteBlockingSnapshot* blockedDomainsCacheRoutines_ = nullptr;
    std::vector<std::int64_t> routineBoundaryMinutes_;

    // What changes enforcement apart from the routines and the selections,
    // whose changes drop the last triggers.
    struct EnforcementTriggers {
        // Those of the session while it blocks.
        std::vector<std::string> sessionBlocklistIds;
        std::set<std::string> pausedRoutineIds;
        std::optional<RoutineSpan> routineSpan;

        bool operator==(const EnforcementTriggers&) const = default;
    };
    std::optional<EnforcementTriggers> lastEnforcementTriggers_;
    std::int64_t selectedAppCount_ = 0;
};

}  // namespace tidewell::app
