/*
 * Builds the Linux services the app shell needs and caches the ones that must be shared. The
 * constructor fixes the user-defaults file and the menu-bar window. launchAtLoginController,
 * focusSessionStore and the status item are created on first request and returned on every later
 * one, while each make method builds new objects on every call. makeAppBlockingSelectionStore must
 * run before makeMenuBarParts, because the workspace callback captures the store's weak pointer as
 * it stands when the parts are made; if it is still empty, that callback does nothing. Every file
 * path falls back to a Tidewell folder under the system temporary directory when the user's
 * directory cannot be resolved.
 */
#include "app/shell/SystemAppComponents.h"

#include "platform/appkit/HotKeyCenter.h"

#include "account/Configuration.h"
#include "account/KeychainAuthTokenStore.h"
#include "account/OpenURLWithWorkspace.h"
#include "account/UpdateController.h"
#include "app/common/AppEnvironment.h"
#include "app/settings/SystemLaunchAtLoginService.h"
#include "app/settings/UserDefaultsLaunchAtLoginPreferences.h"
#include "blocking/apps/ChosenAppLaunches.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "blocking/apps/MacRunningAppBlockingController.h"
#include "blocking/apps/ProcessTableRunningAppBlockingWorkspace.h"
#include "blocking/browser/BrowserRedirectBlockingController.h"
#include "design/TidewellFonts.h"
#include "platform/appkit/HeadlessScreenSet.h"
#include "platform/appkit/LinuxProcessTable.h"
#include "platform/appkit/SpawnProcessLauncher.h"
#include "platform/appkit/URLOpener.h"
#include "platform/foundation/JsonFileUserDefaults.h"

#include <chrono>

namespace tidewell::app {

namespace {

using namespace std::chrono_literals;

// Passed to FocusSessionStore::create as its reconnect delay.
constexpr auto focusSessionReconnectDelay = 2s;
// How often the browser redirect controller polls its browsers.
constexpr auto browserPollingInterval = 500ms;
// Passed to the browser redirect controller as the least gap between its logged automation errors.
constexpr auto automationErrorLogInterval = 10s;
// Tidewell's own desktop entry, which it never blocks.
constexpr std::string_view ownDesktopId = "tidewell";

// Every logger shares the Tidewell subsystem and differs only by category. A new Logger is built
// on each call, so one category may be built several times.
platform::Logger logger(std::string category) {
    return platform::Logger(std::string(platform::tidewellLogSubsystem), std::move(category));
}

// The process's command center, which outlives everything that holds it here.
std::shared_ptr<TidewellCommandCenter> sharedCommandCenter() {
    // Uses shared_ptr's aliasing constructor with an empty owner. The pointer refers to the
    // process-wide instance but owns nothing and keeps no count, so dropping the last copy never
    // deletes it.
    return std::shared_ptr<TidewellCommandCenter>(std::shared_ptr<void>{}, &TidewellCommandCenter::shared());
}

}  // namespace

platform::URL blockedPageURL(const platform::URL& signInURL) {
    const std::string& text = signInURL.absoluteString();
    const auto authority = text.find("://");
    const auto pathStart =
        authority == std::string::npos ? std::string::npos : text.find_first_of("/?#", authority + 3);
    const std::string origin = text.substr(0, pathStart);
    return platform::URL::fromString(origin + "/blocked-page").value_or(signInURL);
}

// The menu-bar window is created here, holding the non-owning command center, so every later part
// gets the same window.
SystemAppComponents::SystemAppComponents(platform::MainActor& mainActor, platform::Clock& clock,
                                         const platform::ProcessEnvironment& environment,
                                         std::filesystem::path runtimeFolder, PopoverContentFactory makePopoverContent)
    : mainActor_(mainActor),
      clock_(clock),
      environment_(environment),
      directories_(environment),
      runtimeFolder_(std::move(runtimeFolder)),
      makePopoverContent_(std::move(makePopoverContent)),
      menuBarWindow_(std::make_shared<MenuBarWindow>(sharedCommandCenter())) {
    // When no defaults file can be located, a fixed path under the temporary directory is used, so
    // the store still has a file to read and write.
    const auto defaultsFile = platform::JsonFileUserDefaults::defaultFileURL(directories_);
    userDefaults_ = std::make_shared<platform::JsonFileUserDefaults>(
        defaultsFile.value_or(std::filesystem::temp_directory_path() / "Tidewell" / "UserDefaults.json"), clock.now(),
        logger("UserDefaults"));
}

// Built once and cached, so settingsView and makeMenuBarParts share one controller.
std::shared_ptr<LaunchAtLoginController> SystemAppComponents::launchAtLoginController() {
    if (launchAtLoginController_) return launchAtLoginController_;
    std::error_code error;
    // The running program's path is read from /proc/self/exe. If the link cannot be read, or the
    // preferences directory is unknown, the service is given nullopt for that input instead of
    // failing here.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto preferences = directories_.preferences();
    launchAtLoginController_ = std::make_shared<LaunchAtLoginController>(
        std::make_unique<SystemLaunchAtLoginService>(
            preferences ? std::optional(*preferences / "autostart") : std::nullopt,
            error ? std::nullopt : std::optional(executable),
            std::make_shared<const platform::URLOpener>(std::make_shared<platform::SpawnProcessLauncher>(mainActor_),
                                                        logger("LaunchAtLogin"))),
        std::make_unique<UserDefaultsLaunchAtLoginPreferences>(userDefaults_));
    return launchAtLoginController_;
}

// Shares the process-wide command center and the cached launch-at-login controller with the
// menu-bar parts.
TidewellSettingsView SystemAppComponents::settingsView() {
    return TidewellSettingsView{.commandCenter = sharedCommandCenter(),
                                .launchAtLoginController = launchAtLoginController()};
}

std::shared_ptr<UpdateChecking> SystemAppComponents::makeUpdateController() {
    return std::make_shared<UpdateController>();
}

// Each call builds a new client, and every one is given the same deploymentConnection_.
std::shared_ptr<ConvexFocusSessionClient> SystemAppComponents::makeBackendFacade() const {
    return std::make_shared<ConvexFocusSessionClient>(resolveBackendDeploymentURL(environment_), mainActor_, clock_,
                                                      deploymentConnection_);
}

// The last argument is a callable answering whether an updater public key is present, not a fixed
// bool.
std::shared_ptr<MacReleasePolicyStore> SystemAppComponents::makeReleasePolicyStore() {
    return std::make_shared<MacReleasePolicyStore>(makeBackendFacade(), bundleBuildVersion(),
                                                   [] { return updaterPublicKey().has_value(); });
}

// Returns the process-wide store from AuthStore::shared; nothing is cached here.
std::shared_ptr<AuthStore> SystemAppComponents::authStore() {
    return AuthStore::shared(mainActor_, clock_);
}

// Created with its own backend client on first call and cached, so every caller shares one store.
std::shared_ptr<FocusSessionStore> SystemAppComponents::focusSessionStore() {
    if (!focusSessionStore_)
        focusSessionStore_ =
            FocusSessionStore::create(makeBackendFacade(), focusSessionReconnectDelay, mainActor_, clock_);
    return focusSessionStore_;
}

// Builds a new store with a fresh backend client on every call.
std::shared_ptr<WebsiteBlockingStore> SystemAppComponents::makeWebsiteBlockingStore() {
    return WebsiteBlockingStore::create(makeBackendFacade(), nullptr, nullptr, logger("WebsiteBlockingStore"),
                                        mainActor_);
}

// Backed by the same user-defaults store as the launch-at-login preferences.
std::shared_ptr<MacRoutineBreakStore> SystemAppComponents::makeRoutineBreakStore() {
    return std::make_shared<MacRoutineBreakStore>(userDefaults_, clock_, logger("MacRoutineBreak"));
}

std::shared_ptr<MacAppBlockingSelectionStore> SystemAppComponents::makeAppBlockingSelectionStore() {
    const auto file = MacAppBlockingSelectionStore::defaultFileURL(directories_);
    auto store = std::make_shared<MacAppBlockingSelectionStore>(
        file.value_or(std::filesystem::temp_directory_path() / "Tidewell" / "MacAppBlockingSelections.json"),
        clock_.now(), logger("MacAppBlocking"));
    // Kept as a weak pointer, so the workspace callback in makeMenuBarParts can reach the store
    // without keeping it alive.
    appBlockingSelectionStore_ = store;
    // The scan of chosen-app launches runs as its own main-actor task and is not awaited, so the
    // store is returned before the scan ends.
    mainActor_.spawn(
        rememberChosenAppLaunches(store, MacInstalledAppStore::searchRoots(environment_), std::string(ownDesktopId)));
    return store;
}

std::shared_ptr<WebsiteBlockingControlling> SystemAppComponents::makeWebsiteBlockingController() {
    // Starts with a fixed, empty set of browser sources, which the bridge replaces only if it
    // starts listening. The bridge is kept in browserBridge_ so it outlives this call. Without it,
    // the controller still runs with no browsers to act on, and the reason is logged.
    std::shared_ptr<BrowserTabSources> browsers = BrowserTabSources::fixed({});
    auto bridge = BrowserBridgeServer::listen(mainActor_, runtimeFolder_, logger("BrowserRedirectBlocking"));
    if (bridge) {
        browserBridge_ = std::move(*bridge);
        browsers = browserBridge_;
    } else {
        logger("BrowserRedirectBlocking")
            .error("Blocked sites cannot be enforced in browsers: {}", platform::Public{bridge.error()});
    }
    // The blocked page is placed on the sign-in site's origin by blockedPageURL.
    return BrowserRedirectBlockingController::create(
        std::move(browsers), blockedPageURL(resolveSignInURL(environment_)), logger("BrowserRedirectBlocking"),
        browserPollingInterval, true, automationErrorLogInterval, clock_, mainActor_);
}

MenuBarController::Parts SystemAppComponents::makeMenuBarParts() {
    // Reads the process table under /proc, matches processes to desktop entries by their
    // arguments, and leaves Tidewell's own entry out.
    auto workspace = ProcessTableRunningAppBlockingWorkspace::create(
        std::make_shared<platform::LinuxProcessTable>("/proc", DesktopEntryProcessMatcher::argumentsOfProgramAt),
        environment_, std::string(ownDesktopId), clock_);
    // In a task of its own: the store's change must not run inside the blocker's look.
    workspace->onInstalledAppsRead = [&mainActor = mainActor_,
                                      weakStore = appBlockingSelectionStore_](const std::vector<MacBlockedApp>& apps) {
        // The apps vector is copied into the posted task, so it outlives the callback's argument.
        // A store already destroyed fails the lock and is skipped, and the result of
        // rememberLaunches is discarded.
        mainActor.post([weakStore, apps] {
            if (const auto store = weakStore.lock()) (void)store->rememberLaunches(apps);
        });
    };
    // The callback only logs: nothing is done to the app here.
    workspace->onHostedAppLeftRunning = [log = logger("MacAppBlocking")](const std::string& desktopId) {
        log.notice("A blocked app runs inside its browser, which is left running; block its site instead: {}",
                   platform::Public{desktopId});
    };
    // The status item is started once and reused by later calls, drawing the same menu-bar window.
    if (!statusItem_)
        statusItem_ = DesktopPanelStatusItem::start(
            mainActor_, menuBarWindow_, {.runtimeFolder = runtimeFolder_, .busAddress = {}}, logger("StatusItem"));
    // The status item, popover, content factory and launch-at-login controller are shared across
    // calls, while the blocking controllers and the snapshot file object are new each time.
    // terminateApplication captures this, so it must not run after this object is gone.
    return MenuBarController::Parts{
        .statusItem = statusItem_,
        .popover = menuBarWindow_,
        .registerFonts = registerTidewellFonts,
        .websiteBlockingController = makeWebsiteBlockingController(),
        .appBlockingController =
            MacRunningAppBlockingController::create(std::move(workspace), logger("MacAppBlocking")),
        .screens = std::make_shared<platform::HeadlessScreenSet>(),
        .makePopoverContent = makePopoverContent_,
        .launchAtLoginController = launchAtLoginController(),
        .alertPresenter = std::make_shared<platform::LoggingAlertPresenter>(logger("Alerts"), menuBarWindow_),
        .terminateApplication = [this] { application_.terminate(); },
        .reportIssue =
            [&mainActor = mainActor_, signInURL = resolveSignInURL(environment_)] {
                // The sign-in URL is resolved once when the parts are built and copied into the
                // closure. Each press builds a fresh Workspace logger and opens its URL through
                // the workspace on the main actor.
                MenuBarController::reportIssue(
                    signInURL, platform::InfoDictionary::main(),
                    [&mainActor](const platform::URL& url) { openURLWithWorkspace(mainActor, url); },
                    logger("Workspace"));
            },
        .hotKeyCenter = std::make_shared<platform::UnavailableHotKeyCenter>(),
        .enforcementSnapshotFile = std::make_shared<EnforcementSnapshotFile>(
            EnforcementSnapshotFile::defaultFileURL(directories_)
                .value_or(std::filesystem::temp_directory_path() / "Tidewell" / "EnforcementSnapshot.json"),
            clock_.now(), logger("EnforcementSnapshot")),
    };
}

}  // namespace tidewell::app
