/*
 * Test helpers that build the whole menu-bar application over in-memory parts and drive it to
 * known states. Recording fakes keep every website and app list they are told to block, and a
 * login-item double remembers registration. InMemoryAppComponents answers each factory call, logs
 * its name in `asked`, and hands out one shared auth, focus and launch-at-login instance across
 * repeat calls. Setting `deployment` sends focus, routines, release policy and sign-in checks to
 * that one client. launchSignedIn must run before holdARoutineChange, which reads the menu bar's
 * stores and the auth token that launch creates.
 */
#pragma once

#include "account/AuthStore.h"
#include "account/ConvexFocusSessionClient.h"
#include "account/KeychainAuthTokenStore.h"
#include "account/MacReleasePolicyObserving.h"
#include "account/MacReleasePolicyStore.h"
#include "app/ScriptedHotKeyCenter.h"
#include "app/common/TidewellCommandCenter.h"
#include "app/settings/LaunchAtLoginController.h"
#include "app/shell/AppComponents.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MenuBarController.h"
#include "blocking/apps/AppBlockingControlling.h"
#include "blocking/policy/WebsiteBlockingControlling.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/Application.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"

#include "account/support/TestTokens.h"
#include "focus/support/InMemoryFocusSessionClient.h"
#include "routines/support/InMemoryWebsiteBlockingBackend.h"
#include "support/TemporaryFolder.h"
#include "support/app/InMemoryPopover.h"
#include "support/app/InMemoryStatusItem.h"
#include "support/platform/appkit/InMemoryScreenSet.h"
#include "support/platform/appkit/RecordingAlertPresenter.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/foundation/InMemoryUserDefaults.h"
#include "support/platform/logging/MemoryLogSink.h"
#include "support/platform/security/InMemoryKeychain.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::testing {

// 2026-03-02 09:00:00 UTC, a Monday.
inline const platform::Clock::TimePoint startOfTest{std::chrono::seconds(1772442000)};

// Keeps every domain list it is told to apply, in call order, so a test can check both the latest
// list and the history.
struct RecordingWebsiteController final : WebsiteBlockingControlling {
    void apply(const std::vector<std::string>& blockedDomains) override { applied.push_back(blockedDomains); }
    std::vector<std::vector<std::string>> applied;
};

struct RecordingAppController final : AppBlockingControlling {
    // Records one entry per call, each app reduced to its bundle identifier; an empty
    // `blockedApps` still adds an empty list.
    void apply(const std::vector<MacBlockedApp>& blockedApps) override {
        std::vector<std::string> ids;
        for (const auto& app : blockedApps) ids.push_back(app.bundleIdentifier);
        applied.push_back(ids);
    }
    std::vector<std::vector<std::string>> applied;
};

// Only counts subscriptions: it returns a null observation and never calls the callback, so the
// release-policy store gets no result from it.
struct NoReleasePolicy final : MacReleasePolicyObserving {
    std::shared_ptr<FocusSessionObservation> observeMacReleasePolicy(
        std::function<void(MacReleasePolicyResult)>) const override {
        ++observations;
        return nullptr;
    }
    // Mutable because observeMacReleasePolicy is const.
    mutable int observations = 0;
};

// One type serves as both the login-item service and its preferences; status reports 1 once
// registerLoginItem has run, else 0.
struct RecordingLoginItems final : app::LaunchAtLoginServicing, app::LaunchAtLoginPreferences {
    int status() const override { return registered ? 1 : 0; }
    std::expected<void, std::string> registerLoginItem() override {
        registered = true;
        return {};
    }
    std::expected<void, std::string> unregisterLoginItem() override { return {}; }
    void openSystemSettings() override {}
    bool hasAppliedDefault() const override { return applied; }
    void markDefaultApplied() override { applied = true; }
    bool registered = false;
    bool applied = false;
};

// A token that the auth store accepts at `startOfTest`, told apart by `name`.
inline std::string validToken(std::string_view name = "demo") {
    // The expiry is startOfTest in seconds plus 3600, so 1772442000 + 3600 = 1772445600, one hour
    // after the test starts; `name` becomes the subject.
    return jwt(
        fmt::format(R"({{"sub":"{}","exp":{}}})", name,
                    std::chrono::duration_cast<std::chrono::seconds>(startOfTest.time_since_epoch()).count() + 3600));
}

// The whole application over in-memory parts, the way start-up builds it; the
// fixture's own log of what start-up asked for records start-up's order.
class InMemoryAppComponents final : public app::AppComponents {
    // First, since the parts below are made over them.
    platform::MainActor& mainActor_;
    platform::Clock& clock_;

public:
    // Both references must outlive the components, since focusClient, signInChecks and
    // routineBackend are built over mainActor during construction.
    InMemoryAppComponents(platform::MainActor& mainActor, platform::Clock& clock)
        : mainActor_(mainActor),
          clock_(clock) {}

    // Builds the controller on the first call from two separate RecordingLoginItems, service and
    // preferences, and keeps raw pointers to them; the controller owns them, so the pointers hold
    // only while it lives. Later calls return the same controller but still log to `asked`.
    std::shared_ptr<app::LaunchAtLoginController> launchAtLoginController() override {
        asked.push_back("launch at login");
        if (!launchAtLogin) {
            auto items = std::make_unique<RecordingLoginItems>();
            loginItems = items.get();
            auto preferences = std::make_unique<RecordingLoginItems>();
            loginPreferences = preferences.get();
            launchAtLogin = std::make_shared<app::LaunchAtLoginController>(std::move(items), std::move(preferences));
        }
        return launchAtLogin;
    }
    // A new checker each call; nothing is cached.
    std::shared_ptr<UpdateChecking> makeUpdateController() override {
        asked.push_back("update controller");
        return std::make_shared<NoopUpdateChecker>();
    }
    std::shared_ptr<MacReleasePolicyStore> makeReleasePolicyStore() override {
        asked.push_back("release policy");
        // `deployment` wins over `releasePolicy` when set; both stores get the same version string
        // and a predicate that is always false.
        if (deployment) return std::make_shared<MacReleasePolicyStore>(deployment, "42", [] { return false; });
        return std::make_shared<MacReleasePolicyStore>(releasePolicy, "42", [] { return false; });
    }
    // Built once. It reads tokens from `authKeychain` if set, else `keychain`, and checks sign-ins
    // against `deployment` if set, else `signInChecks`; its start time is the clock's time at the
    // first call.
    std::shared_ptr<AuthStore> authStore() override {
        asked.push_back("auth");
        if (!auth)
            auth = AuthStore::create(
                *platform::URL::fromString("https://tidewell.test/desktop-auth"),
                std::make_unique<KeychainAuthTokenStore>(
                    authKeychain ? authKeychain : std::shared_ptr<platform::Keychain>(keychain), "service", "account"),
                deployment ? std::shared_ptr<const FocusSessionObserving>(deployment)
                           : std::shared_ptr<const FocusSessionObserving>(signInChecks),
                platform::Instant(clock_.now()), std::nullopt, 12'000'000'000,
                [](const platform::URL&, std::function<void()>) {}, clock_, logger(), keychainCalls);
        return auth;
    }
    std::shared_ptr<FocusSessionStore> focusSessionStore() override {
        asked.push_back("focus");
        // Built once, over `deployment` when set, else `focusClient`.
        if (!focus)
            focus = FocusSessionStore::create(deployment ? std::shared_ptr<const FocusSessionClient>(deployment)
                                                         : std::shared_ptr<const FocusSessionClient>(focusClient),
                                              std::chrono::seconds(2), mainActor_, clock_);
        return focus;
    }
    std::shared_ptr<WebsiteBlockingStore> makeWebsiteBlockingStore() override {
        asked.push_back("routines");
        // With a deployment, that one client fills all three backend slots; without, only
        // `routineBackend` is given and the other two are null.
        if (deployment) return WebsiteBlockingStore::create(deployment, deployment, deployment, logger(), mainActor_);
        return WebsiteBlockingStore::create(routineBackend, nullptr, nullptr, logger(), mainActor_);
    }
    std::shared_ptr<MacRoutineBreakStore> makeRoutineBreakStore() override {
        asked.push_back("routine break");
        // A new store each call, all over the one shared `defaults`.
        return std::make_shared<MacRoutineBreakStore>(defaults, clock_, logger());
    }
    // Unlike auth and focus, each call makes a fresh store and replaces `selections`, so that
    // field points at the latest one.
    std::shared_ptr<MacAppBlockingSelectionStore> makeAppBlockingSelectionStore() override {
        asked.push_back("selections");
        selections = std::make_shared<MacAppBlockingSelectionStore>(dataFolder / "MacAppBlockingSelections.json",
                                                                    clock_.now(), logger());
        return selections;
    }
    // `launchAtLoginController` is copied from the field as it stands, so it is null unless
    // launchAtLoginController() ran first. The font hook logs "fonts" into `asked` when the
    // controller calls it, placing font registration in start-up's order.
    app::MenuBarController::Parts makeMenuBarParts() override {
        asked.push_back("menu bar");
        return app::MenuBarController::Parts{
            .statusItem = shownStatusItem,
            .popover = shownPopover,
            .registerFonts = [this] { asked.push_back("fonts"); },
            .websiteBlockingController = websiteController,
            .appBlockingController = shownAppController,
            .screens = screens,
            .makePopoverContent = makePopoverContent,
            .launchAtLoginController = launchAtLogin,
            .alertPresenter = alerts,
            .terminateApplication = [this] { application.terminate(); },
            .reportIssue = [this] { ++issueReports; },
            .hotKeyCenter = hotKeys,
            .enforcementSnapshotFile = std::make_shared<app::EnforcementSnapshotFile>(
                dataFolder / "EnforcementSnapshot.json", clock_.now(), logger()),
            .logger = logger(),
        };
    }

    // A new Logger each call, all writing to the one `logSink`, so a test reads every part's log
    // in one place.
    platform::Logger logger() const { return platform::Logger("test", "test", logSink); }

    // Names in call order, repeats included, so a test can check both order and count.
    std::vector<std::string> asked;
    std::shared_ptr<ScriptedHotKeyCenter> hotKeys = std::make_shared<ScriptedHotKeyCenter>();
    std::shared_ptr<platform::MemoryLogSink> logSink = std::make_shared<platform::MemoryLogSink>();
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    // When set, the sign-in store's keychain in place of `keychain`.
    std::shared_ptr<platform::Keychain> authKeychain;
    // When set, keychain calls run there; else in place.
    std::optional<AuthStore::KeychainCalls> keychainCalls;
    std::shared_ptr<platform::InMemoryUserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
    std::shared_ptr<InMemoryFocusSessionClient> focusClient = std::make_shared<InMemoryFocusSessionClient>(mainActor_);
    // The deployment's answers about a callback's token, apart from the focus-session store's queries.
    std::shared_ptr<InMemoryFocusSessionClient> signInChecks = std::make_shared<InMemoryFocusSessionClient>(mainActor_);
    std::shared_ptr<InMemoryWebsiteBlockingBackend> routineBackend =
        std::make_shared<InMemoryWebsiteBlockingBackend>(mainActor_);
    std::shared_ptr<NoReleasePolicy> releasePolicy = std::make_shared<NoReleasePolicy>();
    // When set, the focus session, the routines and the release policy come from this deployment instead.
    std::shared_ptr<ConvexFocusSessionClient> deployment;
    std::shared_ptr<app::InMemoryStatusItem> statusItem = std::make_shared<app::InMemoryStatusItem>();
    std::shared_ptr<app::InMemoryPopover> popover = std::make_shared<app::InMemoryPopover>();
    // What the controller is given; a test may put a real window in their place.
    std::shared_ptr<app::StatusItem> shownStatusItem = statusItem;
    std::shared_ptr<app::Popover> shownPopover = popover;
    app::PopoverContentFactory makePopoverContent;
    std::shared_ptr<RecordingWebsiteController> websiteController = std::make_shared<RecordingWebsiteController>();
    std::shared_ptr<RecordingAppController> appController = std::make_shared<RecordingAppController>();
    // What the controller is given; a test may put the running-application blocker in its place.
    std::shared_ptr<AppBlockingControlling> shownAppController = appController;
    // Starts with one display, numbered 1, with an empty frame.
    std::shared_ptr<platform::InMemoryScreenSet> screens = [] {
        auto set = std::make_shared<platform::InMemoryScreenSet>();
        set->plug(platform::Screen{.number = 1, .localizedName = "Display", .frame = {}});
        return set;
    }();
    std::shared_ptr<app::LaunchAtLoginController> launchAtLogin;
    std::shared_ptr<platform::RecordingAlertPresenter> recordedAlerts =
        std::make_shared<platform::RecordingAlertPresenter>();
    // What shows the controller's alerts; a test may put a real window in its place.
    std::shared_ptr<platform::AlertPresenter> alerts = recordedAlerts;
    // Its delegate and what terminating does are the test's to set.
    platform::Application application;
    int issueReports = 0;
    // Non-owning; set by launchAtLoginController() and valid only while `launchAtLogin` lives.
    RecordingLoginItems* loginItems = nullptr;
    RecordingLoginItems* loginPreferences = nullptr;
    std::shared_ptr<AuthStore> auth;
    std::shared_ptr<FocusSessionStore> focus;
    std::shared_ptr<MacAppBlockingSelectionStore> selections;
    // Declared before `dataFolder`, whose initialiser reads it.
    TemporaryFolder folder;
    // Where the application keeps its files; a later run may be pointed at an earlier one's.
    std::filesystem::path dataFolder = folder / "Tidewell";
};

// A countdown from `startOfTest` to `ends` later, blocking the blocklist "deep".
inline FocusSession countdownSession(FocusSessionState state, platform::Clock::Duration ends) {
    // With `ends` of one hour, the period runs from startOfTest to startOfTest plus one hour.
    return FocusSession{.id = "session",
                        .state = state,
                        .periodStartTime = platform::Instant(startOfTest),
                        .periodEndTime = platform::Instant(startOfTest + ends),
                        .blockingEnabled = true,
                        .timerMode = TimerMode::countdown,
                        .blocklistIds = {"deep"}};
}

// Launches signed in, the routines loaded: the blocklist "deep" of one site and no routine.
inline void launchSignedIn(InMemoryAppComponents& components, app::AppDelegate& delegate,
                           platform::MainActor& mainActor) {
    // Saves into `keychain` itself; if a test sets `authKeychain`, the auth store reads there
    // instead and will not see this token.
    EXPECT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(validToken()));
    delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
    // Lets start-up subscribe, so each of the four query lists below has an entry; back() answers
    // the latest subscription of each kind.
    mainActor.runUntilIdle();
    auto& backend = *components.routineBackend;
    backend.blocklistQueries.back()->deliver(std::vector{WebsiteBlocklist{.id = "deep", .urls = {"a.example"}}});
    backend.filterQueries.back()->deliver({});
    backend.routineQueries.back()->deliver(std::vector<ScheduledWebsiteBlockingSession>{});
    backend.settingsQueries.back()->deliver(WebsiteBlockingUserSettings{});
    // Lets the store take in the four answers before the test goes on.
    mainActor.runUntilIdle();
}

// Saves the blocklist "deep" with two sites while the server answers no mutation, as while the connection is away:
// the change waits, held only by this run.
inline void holdARoutineChange(InMemoryAppComponents& components, const app::AppDelegate& delegate,
                               platform::MainActor& mainActor) {
    // Held mutations get no answer, so the save below stays pending.
    components.routineBackend->mutations.hold();
    // The store and token are passed as coroutine parameters so they live in its frame; the token
    // is dereferenced, so the auth store must already hold one, as after launchSignedIn.
    mainActor.spawn([](std::shared_ptr<WebsiteBlockingStore> store, AuthToken token) -> boost::asio::awaitable<void> {
        // Named: GCC 12 destroys a temporary argument of a coroutine twice.
        WebsiteBlocklist blocklist{.id = "deep", .name = "Deep"};
        std::vector<std::string> sites{"news.example", "video.example"};
        std::vector<std::string> noFilters;
        co_await store->saveDistractionSet(std::move(token), blocklist, std::move(sites), std::move(noFilters));
    }(delegate.menuBarController()->stores().blockingDataStore, *components.auth->token()));
    // Runs until the save is waiting on the held mutation.
    mainActor.runUntilIdle();
}

}  // namespace tidewell::testing
