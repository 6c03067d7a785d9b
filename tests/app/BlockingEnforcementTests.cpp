/*
 * Drives the app delegate and menu-bar controller over in-memory components, a manual clock and a
 * main actor, and checks how website and application blocking is enforced and guarded. Enforcement
 * is read from the fake website and app controllers' applied histories, where each entry is a full
 * list sent to them. Quit refusal is read from the delegate's terminate reply.
 * EnforcementSnapshot.json in the data folder lets a LaterRun, a restart over the same keychain
 * and data folder, go on enforcing what the last loaded session blocked even when the deployment
 * or the keyring does not answer. HungKeychain, together with separate executors for keychain
 * calls, stalls chosen calls on another thread, so sign-in, sign-out and blocking can be
 * interleaved.
 */
#include "app/shell/BlockingEnforcement.h"

#include "app/MenuBarControllerFixture.h"

#include "blocking/apps/ChosenAppLaunches.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "blocking/apps/MacRunningAppBlockingController.h"
#include "blocking/apps/ProcessTableRunningAppBlockingWorkspace.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "support/AsyncTesting.h"
#include "support/platform/appkit/InMemoryProcessTable.h"
#include "sync/client/mobile/client_error.h"

#include <gtest/gtest.h>
#include <boost/asio/thread_pool.hpp>

#include <future>
#include <map>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
using testing::startOfTest;
using testing::validToken;

TEST_F(MenuBarControllerTest, LaunchingSignedOutEndsAStoredRoutineBreakAndEmptiesEnforcement) {
    const WebsiteBlockingSnapshot snapshot{.blocklists = {WebsiteBlocklist{.id = "b", .urls = {"a.example"}}},
                                           .scheduledSessions = {permanentRoutine("r", "b")}};
    // A break store over the same defaults plays an earlier run that took a routine break at the
    // test's start. A launch while signed out must then find no active break.
    MacRoutineBreakStore earlierRun(components.defaults, clock, components.logger());
    ASSERT_TRUE(earlierRun.takeBreak(snapshot, std::nullopt, at(0s)));

    launch();

    const auto& stores = controller().stores();
    // A stored break does not survive a signed-out launch, and the enforced domains start empty.
    EXPECT_FALSE(stores.routineBreakStore->activeBreak().has_value());
    EXPECT_TRUE(stores.blockingEnforcementStore->state().blockedDomains.empty());
    // Nothing was ever applied, so an empty list is no news to the browsers.
    EXPECT_TRUE(components.websiteController->applied.empty());
    EXPECT_FALSE(*commandCenter.isSignedIn);
    // No break takeover is presented, because the break was ended rather than shown.
    EXPECT_FALSE(controller().breakTakeoverController()->presentedSession());
}

TEST_F(MenuBarControllerTest, SigningOutReleasesTheBrowsersAndApplicationsOnce) {
    launchSignedIn(session(FocusSessionState::focus, -60s, 1440s));
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Game"), "deep"));
    mainActor.runUntilIdle();
    ASSERT_EQ(components.websiteController->applied.back(), std::vector<std::string>{"news.example"});
    ASSERT_EQ(components.appController->applied.back(), std::vector<std::string>{"org.example.Game"});
    // The counts are taken after setup, so the checks below can demand exactly one more call to
    // each controller and require that call to carry an empty list.
    const auto websiteCalls = components.websiteController->applied.size();
    const auto appCalls = components.appController->applied.size();

    // The reaction to a sign-out that takes effect; whether one may while blocking is the guard's to say, elsewhere.
    components.auth->refuseSignOut = nullptr;
    components.auth->signOut();
    mainActor.runUntilIdle();
    // The extra second lets any tick-driven refresh run. Each count still grows by only one, so
    // the release is not sent again.
    advance(1s);

    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls + 1);
    EXPECT_TRUE(components.websiteController->applied.back().empty());
    EXPECT_EQ(components.appController->applied.size(), appCalls + 1);
    EXPECT_TRUE(components.appController->applied.back().empty());
    // Once signed out, the tool tip falls back to the bare app name.
    EXPECT_EQ(shown().toolTip, "Tidewell");
}

TEST_F(MenuBarControllerTest, BrowsersAndApplicationsHearOnlyOfChangedLists) {
    launchSignedIn(session(FocusSessionState::focus, 0s, 1500s));
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Game"), "deep"));
    mainActor.runUntilIdle();
    const auto websiteCalls = components.websiteController->applied.size();
    const auto appCalls = components.appController->applied.size();

    advance(5s);
    // "other" is not a blocklist that blocks now, so adding Chat to it changes neither enforced
    // list and neither controller is called.
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Chat"), "other"));
    mainActor.runUntilIdle();
    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls);
    EXPECT_EQ(components.appController->applied.size(), appCalls);

    // Moving Chat into "deep" and widening deep's URLs both change lists.
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Chat"), "deep"));
    deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example", "video.example"}}});
    EXPECT_EQ(components.websiteController->applied.back(),
              (std::vector<std::string>{"news.example", "video.example"}));
    // Chat comes before Game although it was added after it, so the app list is not kept in
    // insertion order.
    EXPECT_EQ(components.appController->applied.back(),
              (std::vector<std::string>{"org.example.Chat", "org.example.Game"}));
}

TEST_F(MenuBarControllerTest, SteadyTicksLeaveEnforcementAloneAndItsStoresSilent) {
    launchSignedIn(session(FocusSessionState::focus, 0s, 1500s));
    deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}, WebsiteBlocklist{.id = "always"}},
                    {permanentRoutine("r", "always")});
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Game"), "always"));
    mainActor.runUntilIdle();
    // Counts every objectWillChange from both enforcement stores. A steady tick must publish
    // nothing at all, not merely leave the state equal.
    int notices = 0;
    const auto websites =
        controller().stores().blockingEnforcementStore->objectWillChange().sink([&](const auto&) { ++notices; });
    const auto apps =
        controller().appBlockingEnforcementStore()->objectWillChange().sink([&](const auto&) { ++notices; });
    const auto websiteCalls = components.websiteController->applied.size();
    const auto appCalls = components.appController->applied.size();

    advance(30s);

    EXPECT_EQ(notices, 0);
    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls);
    EXPECT_EQ(components.appController->applied.size(), appCalls);
    // The 1500 s session minus the 30 s advanced leaves 24:30 on the countdown, so the ticks did
    // run.
    EXPECT_EQ(shown().title->text, "24:30");
    EXPECT_EQ(controller().stores().blockingEnforcementStore->state().blockedDomains.items(),
              std::vector<std::string>{"news.example"});
    // Both the session's "deep" and the always-on routine's "always" stay active.
    EXPECT_EQ(controller().appBlockingEnforcementStore()->state().activeBlocklistIds,
              (std::vector<std::string>{"deep", "always"}));
}

TEST_F(MenuBarControllerTest, EnforcementChangesWhenTheClockCrossesABoundaryOfASessionOrARoutine) {
    // Pins the time zone to UTC, so the routine's hour and minute fields line up with the test
    // clock, which starts on a Monday at 09:00.
    const platform::TimeZoneProvider::CurrentOverride utc(*platform::TimeZoneProvider::zone("Etc/UTC"));
    // Monday 09:00 UTC: a session blocking "deep" ends at 09:05:00.5; a routine
    // blocks "later" from 09:10 to 09:20 every day, another "monday" all Monday.
    launchSignedIn(session(FocusSessionState::focus, 0s, 300s + 500ms));
    // A permanent routine made into a daily timed one. Its start and end hours are both 9, with
    // minutes 10 and 20.
    ScheduledWebsiteBlockingSession window = permanentRoutine("window", "later");
    window.isPermanent = false;
    window.startTimeHour = 9;
    window.startTimeMinute = 10;
    window.endTimeHour = 9;
    window.endTimeMinute = 20;
    // Here repeatOn narrows a permanent routine to Mondays only.
    ScheduledWebsiteBlockingSession mondays = permanentRoutine("mondays", "monday");
    mondays.repeatOn = {WebsiteBlockingWeekday::monday};
    deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}},
                     WebsiteBlocklist{.id = "later", .urls = {"video.example"}},
                     WebsiteBlocklist{.id = "monday", .urls = {"mail.example"}}},
                    {window, mondays});

    // Offsets count from Monday 09:00. 300 s is still inside the session, which ends at 300.5 s.
    // 600 s is 09:10, when the window opens. 1200 s is 09:20, when it has closed. 900 s is 09:15,
    // inside the window again. 15 h is midnight, when Tuesday begins and the Monday routine stops.
    // 24 h + 600 s is Tuesday 09:10.
    const struct {
        platform::Clock::Duration now;
        std::vector<std::string> blocked;
    } steps[] = {
        {300s, {"mail.example", "news.example"}},
        {301s, {"mail.example"}},
        {599s, {"mail.example"}},
        {600s, {"mail.example", "video.example"}},
        {1199s, {"mail.example", "video.example"}},
        {1200s, {"mail.example"}},
        // The clock set back into the window.
        {900s, {"mail.example", "video.example"}},
        {15h - 1s, {"mail.example"}},
        // Tuesday.
        {15h, {}},
        {24h + 600s, {"video.example"}},
    };
    for (const auto& [offset, blocked] : steps) {
        // Sets the clock directly, even backwards, and refreshes by hand. Each step is then one
        // refresh at exactly that instant, not whatever ticks an advance would fire.
        clock.setNow(startOfTest + offset);
        controller().refresh(at(offset));
        EXPECT_EQ(controller().stores().blockingEnforcementStore->state().blockedDomains.items(), blocked)
            << std::chrono::duration_cast<std::chrono::seconds>(offset).count() << " s";
        // The browsers get the same list at every step, so a boundary crossing reaches them as
        // well as the store.
        EXPECT_EQ(components.websiteController->applied.back(), blocked);
    }
}

TEST_F(QuitGuardTest, TheQuitStateFollowsWhatTheLastRefreshEnforcedAndTheRoutineBreak) {
    const struct {
        const char* name;
        Fact fact;
        BlockingQuitState state;
    } cases[] = {
        {"nothing blocks", Fact::nothing, {}},
        {"a blocked site", Fact::site, {.isWebsiteBlockingActive = true}},
        {"a blocked application alone", Fact::application, {.isAppBlockingActive = true}},
        {"a routine break alone", Fact::routineBreak, {.isRoutineBreakActive = true}},
    };
    launchWithFacts();
    // reset() after each case, so every fact is checked on its own against the same launch.
    for (const auto& [name, fact, state] : cases) {
        make(fact);
        EXPECT_EQ(controller().quitState(), state) << name;
        reset();
    }
    // A blocklist active now without a site or a chosen application does not count.
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"idle-without-apps"}));
    // The blocklist is active, yet the quit state stays all false, because the quit state looks at
    // what is actually blocked.
    EXPECT_FALSE(controller().appBlockingEnforcementStore()->state().activeBlocklistIds.empty());
    EXPECT_EQ(controller().quitState(), BlockingQuitState{});
}

// A later start of the application over the same keychain and data folder,
// whose deployment never answers; `prepare` may change its parts first.
struct LaterRun {
    // The new components share only the earlier run's keychain and data folder, so the stored
    // token and the kept snapshot carry over while everything else is fresh.
    LaterRun(platform::MainActor& mainActor, platform::ManualClock& clock,
             const testing::InMemoryAppComponents& earlier,
             const std::function<void(testing::InMemoryAppComponents&)>& prepare = {})
        : components(mainActor, clock),
          delegate(components, commandCenter, mainActor, clock) {
        components.keychain = earlier.keychain;
        components.dataFolder = earlier.dataFolder;
        // prepare runs before applicationDidFinishLaunching, so any swapped part is already in
        // place when start-up first uses it.
        if (prepare) prepare(components);
        delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
    }
    // What the application and browser controllers were last told to block.
    std::vector<std::string> blockedApps() const { return lastOf(components.appController->applied); }
    std::vector<std::string> blockedSites() const { return lastOf(components.websiteController->applied); }
    // An empty history means nothing was ever applied, and it reads as an empty list.
    static std::vector<std::string> lastOf(const std::vector<std::vector<std::string>>& applied) {
        return applied.empty() ? std::vector<std::string>{} : applied.back();
    }
    // True when the delegate answers a terminate request with terminateCancel.
    bool refusesQuit() { return delegate.applicationShouldTerminate() == platform::TerminateReply::terminateCancel; }

    testing::InMemoryAppComponents components;
    TidewellCommandCenter commandCenter;
    AppDelegate delegate;
};

TEST_F(QuitGuardTest, ARestartWithoutTheDeploymentEnforcesTheLastLoadedSessionUntilItEnds) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep", "apps"}));
    // Delivering a session that blocks writes the snapshot, readable and writable by its owner
    // only.
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    ASSERT_TRUE(std::filesystem::exists(keptFile));
    EXPECT_EQ(std::filesystem::status(keptFile).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(readText(keptFile).find(validToken()), std::string::npos);
    // Both searches must miss, so the file carries the token in neither raw nor encoded form.
    EXPECT_EQ(readText(keptFile).find("eyJ"), std::string::npos) << "no token in any form";

    advance(60s);
    // The restart comes 60 s into the 1500 s session.
    LaterRun restarted(mainActor, clock, components);
    // Checked before the main actor runs anything: start-up's own refresh enforces.
    EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"});
    EXPECT_EQ(restarted.blockedSites(), std::vector<std::string>{"news.example"});
    EXPECT_TRUE(restarted.refusesQuit());
    mainActor.runUntilIdle();
    EXPECT_TRUE(restarted.refusesQuit());
    // Only enforcement reads the kept copy.
    const auto& stores = restarted.delegate.menuBarController()->stores();
    // The focus store stays Loading and the blocking data store stays empty, so the kept copy
    // never shows up as the displayed session or data.
    EXPECT_TRUE(std::holds_alternative<FocusSessionStore::State::Loading>(stores.focusSessionStore->state->state));
    EXPECT_EQ(*stores.blockingDataStore->snapshot, WebsiteBlockingSnapshot::empty());
    EXPECT_TRUE(restarted.components.statusItem->appearance.image.has_value());

    // 60 s plus 1440 s reaches the session's 1500 s end, so the restart lifts the block and allows
    // quitting.
    advance(1440s);
    EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{});
    EXPECT_FALSE(restarted.refusesQuit()) << "the kept session has ended";
}

// An app chosen in a version that kept no launch, whose entry is already
// hidden when this version first starts, learns its launch from the entry's
// file once the start has read it. However that start blocks it at once (the
// kept focus session, an "Always on" routine), the running block hears of
// the launch as soon as it is learnt and asks the app's program to quit.
TEST_F(QuitGuardTest, ALaunchLearntAtStartReachesTheBlockAlreadyRunning) {
    // Builds a hidden desktop entry for Viewer whose Exec names a program that really exists in
    // the folder PATH will point to.
    const auto applications = components.folder / "applications";
    const auto viewer = components.folder / "bin" / "viewer";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(viewer.parent_path());
    std::ofstream(viewer).put('\n');
    const auto entry = applications / "org.example.Viewer.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer --new-window\nHidden=true\n";
    // HOME and the XDG data paths point into the test folder, so the entry's applications
    // directory is among the places searched.
    platform::InMemoryProcessEnvironment environment;
    environment.set("HOME", components.folder.path().string());
    environment.set("XDG_DATA_HOME", components.folder.path().string());
    environment.set("XDG_DATA_DIRS", (components.folder / "system").string());
    environment.set("PATH", viewer.parent_path().string());
    // Writes a selection without any launch field, as an older version would, pointing at the
    // entry's path.
    const auto chooseViewerInAnOlderVersion = [&] {
        std::ofstream(components.dataFolder / "MacAppBlockingSelections.json")
            << R"({"blocklists": {"apps": [{"addedAt": "2025-03-01T09:30:00Z", "appPath": ")" << entry.string()
            << R"(", "bundleIdentifier": "org.example.Viewer", "displayName": "Viewer"}]}})";
    };
    const struct {
        const char* name;
        std::function<void()> block;
    } cases[] = {
        {"a kept focus session", [&] { make(Fact::application); }},
        {"an \"Always on\" routine", [&] { deliverBlocklists({permanentRoutine("always", "apps")}); }},
    };
    launchWithFacts();
    for (const auto& [name, block] : cases) {
        SCOPED_TRACE(name);
        // Each case blocks the "apps" list in its own way before the restart.
        block();
        chooseViewerInAnOlderVersion();
        const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
        // Pid 10 runs the viewer program, and that pid is the one expected to be asked to quit.
        table->start({10,
                      1000,
                      1,
                      viewer,
                      "/user.slice/user-1000.slice/session-2.scope",
                      {"viewer"},
                      std::nullopt,
                      "viewer",
                      {}});
        // The shown app controller is rebuilt over the in-memory process table, so blocking acts
        // on that table's processes.
        LaterRun restarted(mainActor, clock, components, [&](testing::InMemoryAppComponents& parts) {
            parts.shownAppController = MacRunningAppBlockingController::create(
                ProcessTableRunningAppBlockingWorkspace::create(table, environment, std::nullopt, clock),
                parts.logger());
        });
        mainActor.runUntilIdle();
        ASSERT_TRUE(restarted.refusesQuit());
        // Without a launch, the block cannot tie the running process to the chosen app, so nobody
        // is asked to quit yet.
        ASSERT_TRUE(table->terminationRequests.empty()) << "no launch known yet";

        // Reads entries under the environment's search roots and records each chosen app's launch
        // in the selection store.
        mainActor.spawn(rememberChosenAppLaunches(restarted.components.selections,
                                                  MacInstalledAppStore::searchRoots(environment), std::nullopt));
        ASSERT_TRUE(testing::runUntilOutOfWork(mainActor.context()));
        ASSERT_TRUE(restarted.components.selections->apps("apps").front().launch.has_value());
        // One termination request, for pid 10 only, made by the block that was already running.
        EXPECT_EQ(table->terminationRequests, (std::map<pid_t, int>{{10, 1}}));
        reset();
    }
}

TEST_F(QuitGuardTest, AKeptSnapshotServesItsOwnSubjectOrAStartWithoutATokenAndOnlySigningOutRemovesIt) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"apps"}));
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    ASSERT_TRUE(std::filesystem::exists(keptFile));

    // Another account's token put in the keyring by hand while this blocks: refused as its sign-in would be.
    ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(validToken("someone-else")));
    {
        // The token answers once the start is done, as from the keychain's own thread.
        LaterRun anotherAccount(mainActor, clock, components, [this](testing::InMemoryAppComponents& parts) {
            // Both keychain executors are the main actor's, so the token read completes as a
            // posted task after start-up rather than inline.
            parts.keychainCalls =
                AuthStore::KeychainCalls{mainActor.context().get_executor(), mainActor.context().get_executor()};
        });
        mainActor.runUntilIdle();
        const auto& alerts = anotherAccount.components.recordedAlerts->presented;
        // Exactly one alert, shown even though nobody tried to quit.
        ASSERT_EQ(alerts.size(), 1u) << "before any quit";
        EXPECT_NE(alerts.back().informativeText.find("Signing in to another account is unavailable"),
                  std::string::npos);
        EXPECT_EQ(anotherAccount.components.auth->token(), nullptr);
        EXPECT_EQ(anotherAccount.blockedApps(), std::vector<std::string>{"com.example.chat"});
        EXPECT_TRUE(anotherAccount.refusesQuit());
        EXPECT_TRUE(std::filesystem::exists(keptFile));
        // The refusal also removes the other account's token from the keyring.
        EXPECT_EQ(KeychainAuthTokenStore(components.keychain, "service", "account").load(), std::nullopt)
            << "a refused sign-in keeps no token";
        // The refused account never queries a session.
        EXPECT_TRUE(anotherAccount.components.focusClient->sessionQueries.empty());
    }

    // The item deleted from the keyring (or never kept, after a sign-in for one run only): no sign-out.
    {
        LaterRun withoutToken(mainActor, clock, components);
        mainActor.runUntilIdle();
        // Not restoring means the keyring's empty answer was final, and it is not treated as a
        // sign-out.
        ASSERT_FALSE(withoutToken.components.auth->isRestoring()) << "the keyring answered: it holds no token";
        EXPECT_EQ(withoutToken.blockedApps(), std::vector<std::string>{"com.example.chat"});
        EXPECT_TRUE(withoutToken.refusesQuit());
        // The restart happened at the session's start, so 1499 s keeps the block and one more
        // second reaches its 1500 s end.
        advance(1499s);
        EXPECT_EQ(withoutToken.blockedApps(), std::vector<std::string>{"com.example.chat"});
        EXPECT_TRUE(withoutToken.refusesQuit());

        advance(1s);
        EXPECT_EQ(withoutToken.blockedApps(), std::vector<std::string>{}) << "the kept session has ended";
        EXPECT_FALSE(withoutToken.refusesQuit());
        EXPECT_TRUE(std::filesystem::exists(keptFile)) << "only a sign-out forgets it";

        auto& auth = *withoutToken.components.auth;
        // Only an actual sign-in followed by a sign-out removes the kept file.
        auth.handleCallbackURL(*platform::URL::fromString("tidewell://auth/callback?token=" + validToken()),
                               platform::Instant(clock.now()));
        mainActor.runUntilIdle();
        ASSERT_NE(auth.token(), nullptr);
        auth.signOut();
        mainActor.runUntilIdle();
        EXPECT_EQ(auth.state(), AuthStore::State::signedOut());
        EXPECT_FALSE(std::filesystem::exists(keptFile)) << "a sign-out forgets it";
    }
}

TEST_F(QuitGuardTest, AfterAStartWithoutItsTokenOnlyTheKeptAccountMaySignInWhileItsSnapshotBlocks) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep", "apps"}));
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    const auto kept = readText(keptFile);
    const auto callback = [](const std::string& token) {
        return *platform::URL::fromString("tidewell://auth/callback?token=" + token);
    };
    // value_or(std::nullopt) turns a failed read into no token at all.
    const auto storedToken = [this] {
        return KeychainAuthTokenStore(components.keychain, "service", "account").load().value_or(std::nullopt);
    };
    // The keyring holds no item, or cannot give it (locked).
    for (const bool locked : {true, false}) {
        // When locked, the token is in the keyring but every copyMatching is refused. When
        // unlocked, the item is deleted. Either way the start has no token.
        if (locked) {
            ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(validToken()));
            components.keychain->refuse(platform::KeychainCall::copyMatching, platform::errSecInteractionNotAllowed);
        } else {
            ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").deleteToken());
        }
        LaterRun restarted(mainActor, clock, components);
        mainActor.runUntilIdle();
        auto& auth = *restarted.components.auth;
        const auto& alerts = restarted.components.recordedAlerts->presented;
        ASSERT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"}) << locked;

        // The other account's link is accepted by the checks and then refused, with the boundary
        // alert, because the snapshot still blocks.
        auth.handleCallbackURL(callback(validToken("someone-else")), platform::Instant(clock.now()));
        restarted.components.signInChecks->acceptEveryToken();
        advance(5s);
        EXPECT_EQ(auth.token(), nullptr) << locked;
        ASSERT_EQ(alerts.size(), 1u) << locked;
        EXPECT_EQ(alerts.back().messageText, "Tidewell is protecting an active boundary") << locked;
        EXPECT_NE(alerts.back().informativeText.find("Signing in to another account is unavailable"), std::string::npos)
            << locked;
        EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"}) << locked;
        EXPECT_EQ(restarted.blockedSites(), std::vector<std::string>{"news.example"}) << locked;
        EXPECT_TRUE(restarted.refusesQuit()) << locked;
        // The refused switch leaves the snapshot file byte for byte the same.
        EXPECT_EQ(readText(keptFile), kept) << locked;
        // Stops refusing before reading, so storedToken sees what the keyring really holds.
        components.keychain->stopRefusing();
        EXPECT_NE(storedToken(), validToken("someone-else")) << locked << ": its token is not kept";

        // The kept account resumes.
        const auto alertsShown = alerts.size();
        // The kept account's own token signs in with no new alert, and its session queries start
        // again.
        auth.handleCallbackURL(callback(validToken()), platform::Instant(clock.now()));
        restarted.components.signInChecks->acceptEveryToken();
        mainActor.runUntilIdle();
        ASSERT_NE(auth.token(), nullptr) << locked;
        EXPECT_EQ(auth.token()->rawValue, validToken()) << locked;
        EXPECT_EQ(alerts.size(), alertsShown) << locked;
        EXPECT_FALSE(restarted.components.focusClient->sessionQueries.empty()) << locked;
        EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"}) << locked;
        EXPECT_EQ(storedToken(), validToken()) << locked;
    }

    // Once what was kept blocks no more, another account may sign in.
    ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").deleteToken());
    LaterRun later(mainActor, clock, components);
    // The 1500 s advance carries the clock past the kept session's end, so nothing guards a switch
    // any more.
    advance(1500s);
    ASSERT_FALSE(later.refusesQuit());
    later.components.auth->handleCallbackURL(callback(validToken("someone-else")), platform::Instant(clock.now()));
    mainActor.runUntilIdle();
    ASSERT_NE(later.components.auth->token(), nullptr);
    EXPECT_TRUE(later.components.recordedAlerts->presented.empty());
    // And its stored token at the next start.
    ASSERT_TRUE(std::filesystem::exists(keptFile));
    LaterRun next(mainActor, clock, components, [this](testing::InMemoryAppComponents& parts) {
        parts.keychainCalls =
            AuthStore::KeychainCalls{mainActor.context().get_executor(), mainActor.context().get_executor()};
    });
    mainActor.runUntilIdle();
    ASSERT_NE(next.components.auth->token(), nullptr);
    EXPECT_EQ(next.components.auth->token()->userInfo.subject, "someone-else");
    EXPECT_TRUE(next.components.recordedAlerts->presented.empty());
    EXPECT_FALSE(next.refusesQuit());
}

// A link may claim any account: the refusal of a switch (with its alert) comes only once the deployment has
// accepted the link's token, and a token it refuses shows nothing at all.
TEST_F(QuitGuardTest, ALinkForAnotherAccountWhileBlockingShowsTheAlertOnlyOnceItsTokenIsAccepted) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep"}));
    // The session blocks "deep" before the link arrives.
    ASSERT_TRUE(controller().quitState().isBlocking());
    const auto& alerts = components.recordedAlerts->presented;
    const auto link = *platform::URL::fromString("tidewell://auth/callback?token=" + validToken("someone-else"));
    auto& auth = *components.auth;
    auto& checks = *components.signInChecks;

    auth.handleCallbackURL(link, platform::Instant(clock.now()));
    mainActor.runUntilIdle();
    EXPECT_TRUE(alerts.empty()) << "before the check";
    ASSERT_FALSE(checks.sessionQueries.empty());
    // The deployment's check refuses the token with an auth ClientError. The result is no alert
    // and a single log line.
    checks.sessionQueries.back()->fail(
        std::make_exception_ptr(sync::ClientError::auth("The token is not valid for identity version 1")));
    mainActor.runUntilIdle();
    EXPECT_TRUE(alerts.empty()) << "refused";
    EXPECT_EQ(std::ranges::count(components.logSink->messages(),
                                 std::string("Refused a sign-in: the deployment does not accept its token")),
              1);

    // The same link is accepted this time. Only now does the switch refusal alert appear, while
    // the original token stays signed in.
    auth.handleCallbackURL(link, platform::Instant(clock.now()));
    checks.acceptEveryToken();
    mainActor.runUntilIdle();
    ASSERT_EQ(alerts.size(), 1u) << "accepted";
    EXPECT_NE(alerts.back().informativeText.find("Signing in to another account is unavailable"), std::string::npos);
    ASSERT_NE(auth.token(), nullptr);
    EXPECT_EQ(auth.token()->rawValue, validToken());
    EXPECT_TRUE(controller().quitState().isBlocking());
}

TEST_F(QuitGuardTest, AnUnreadableKeptSnapshotIsSetAsideAndEnforcesNothing) {
    // A token is stored so the launch is signed in, and the snapshot's blocklists field holds a
    // string where a list belongs.
    storeToken(validToken());
    std::filesystem::create_directories(components.dataFolder);
    std::ofstream(components.dataFolder / "EnforcementSnapshot.json") << R"({"blocklists": "not a list"})";
    launch();
    EXPECT_FALSE(controller().quitState().isBlocking());
    // Exactly one entry remains, the bad file renamed with the unreadable- prefix. No new snapshot
    // was written, since nothing blocks.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(components.dataFolder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.front().starts_with("EnforcementSnapshot.unreadable-")) << names.front();
}

// A token of the signed-in subject, renewed.
std::string renewedToken() {
    // exp is startOfTest in seconds plus 7200, two hours later. The token therefore differs from
    // validToken() but stays unexpired throughout each test.
    return testing::jwt(
        fmt::format(R"({{"sub":"demo","exp":{}}})",
                    std::chrono::duration_cast<std::chrono::seconds>(startOfTest.time_since_epoch()).count() + 7200));
}

TEST_F(QuitGuardTest, NoKeychainFailureLiftsARunningBlockOrItsSnapshotAndTheErrorStillShows) {
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    launchWithFacts();
    for (const Fact fact : {Fact::site, Fact::application, Fact::routineBreak}) {
        make(fact);
        ASSERT_TRUE(controller().quitState().isBlocking());
        const auto before = enforced();
        const auto keptBefore = readText(keptFile);
        // Every keychain update now returns this failure status, so saving the renewed token
        // fails.
        components.keychain->refuse(platform::KeychainCall::update, -25293);

        signIn(renewedToken());
        advance(5s);

        // The failed save shows as an error state, yet enforcement, the kept file and the quit
        // refusal are all unchanged.
        EXPECT_EQ(components.auth->state(), AuthStore::State::error("Tidewell could not save the sign-in token."));
        EXPECT_EQ(enforced(), before);
        EXPECT_EQ(readText(keptFile), keptBefore);
        EXPECT_EQ(delegate.applicationShouldTerminate(), platform::TerminateReply::terminateCancel);

        // A sign-in that succeeds takes over without a gap.
        components.keychain->stopRefusing();
        signIn(validToken());
        // enforced() is compared with the value taken before the failure, so recovery changed
        // nothing that was blocked.
        EXPECT_EQ(enforced(), before);
        reset();
    }
}

TEST_F(QuitGuardTest, AFailedSignInThatHeldABlockEndsTheSessionOnceNothingBlocksAndKeepsTheSnapshot) {
    launchWithFacts();
    make(Fact::site);
    components.keychain->refuse(platform::KeychainCall::update, -25293);
    signIn(renewedToken());
    ASSERT_TRUE(controller().quitState().isBlocking());

    // No session is delivered, so what blocked ends. The focus store goes Idle, and the blocking
    // data store stops observing a token.
    deliverSession(std::nullopt);

    EXPECT_FALSE(controller().quitState().isBlocking());
    EXPECT_TRUE(std::holds_alternative<FocusSessionStore::State::Idle>(components.focus->state->state));
    EXPECT_FALSE(controller().stores().blockingDataStore->observedTokenRawValue().has_value());
    EXPECT_TRUE(std::filesystem::exists(components.dataFolder / "EnforcementSnapshot.json"))
        << "only a real sign-out forgets it";
}

// A keychain whose calls of one kind wait until the test lets them answer.
class HungKeychain final : public platform::Keychain {
public:
    // Wraps the components' in-memory keychain, so items stored through either one are seen by
    // both.
    HungKeychain(std::shared_ptr<platform::InMemoryKeychain> inner, platform::KeychainCall hung)
        : inner_(std::move(inner)),
          hung_(hung) {}

    // Every override waits only if its kind is the hung one, then forwards to the inner keychain
    // unchanged.
    platform::KeychainCopyResult copyMatching(const platform::GenericPasswordQuery& query) override {
        wait(platform::KeychainCall::copyMatching);
        return inner_->copyMatching(query);
    }
    platform::KeychainStatus add(const platform::GenericPasswordQuery& query, const platform::Data& data,
                                 platform::KeychainAccessibility accessibility) override {
        wait(platform::KeychainCall::add);
        return inner_->add(query, data, accessibility);
    }
    platform::KeychainStatus update(const platform::GenericPasswordQuery& query, const platform::Data& data) override {
        wait(platform::KeychainCall::update);
        return inner_->update(query, data);
    }
    platform::KeychainStatus deleteItem(const platform::GenericPasswordQuery& query) override {
        wait(platform::KeychainCall::deleteItem);
        return inner_->deleteItem(query);
    }

    // Releases every waiting call at once, since all of them wait on one shared future. A
    // promise's value can be set only once, so call this once per keychain.
    void answer() { answered_.set_value(); }

private:
    void wait(platform::KeychainCall call) const {
        // If answer() is never called, this blocks for good the thread the call runs on.
        if (call == hung_) answer_.wait();
    }

    std::shared_ptr<platform::InMemoryKeychain> inner_;
    platform::KeychainCall hung_;
    std::promise<void> answered_;
    // Declared after answered_, so the promise exists when this member is initialised from it.
    std::shared_future<void> answer_ = answered_.get_future().share();
};

TEST_F(QuitGuardTest, AKeychainThatNeverAnswersFreezesNothing) {
    // A one-thread pool serves as the keychain executor. The hung add then blocks that thread and
    // not the main actor.
    boost::asio::thread_pool keychainThread(1);
    const auto hung = std::make_shared<HungKeychain>(components.keychain, platform::KeychainCall::add);
    components.authKeychain = hung;
    components.keychainCalls =
        AuthStore::KeychainCalls{mainActor.context().get_executor(), keychainThread.get_executor()};
    launchWithFacts();
    make(Fact::site);

    signIn(renewedToken());
    advance(3s);

    // Three seconds after the sign-in, the countdown has moved on, so the main actor was never
    // blocked.
    EXPECT_EQ(shown().title->text, "24:57") << "the main loop keeps ticking";
    EXPECT_TRUE(controller().quitState().isBlocking());
    EXPECT_EQ(components.auth->token()->rawValue, validToken()) << "until the keychain answers";

    hung->answer();
    // Runs posted tasks one at a time until the renewed token is in place. Each step must find
    // exactly one task to run, so the test fails rather than spinning.
    while (!components.auth->token() || components.auth->token()->rawValue != renewedToken())
        ASSERT_EQ(testing::runOnePosted(mainActor.context()), 1u);
    // The pool's thread has finished its unblocked work before the pool is destroyed.
    keychainThread.join();
}

TEST_F(QuitGuardTest, AStartThatCannotReadTheKeyringEnforcesWhatWasKeptAndSignsInOnceItCan) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep", "apps"}));
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    ASSERT_TRUE(std::filesystem::exists(keptFile));
    const auto kept = readText(keptFile);
    // The keyring locked (as after an automatic log-in), stopped, without a default collection, or silent.
    for (const platform::KeychainStatus unreadable :
         {platform::errSecInteractionNotAllowed, platform::errSecNotAvailable, platform::errSecNoDefaultKeychain,
          platform::errSecNoAnswer}) {
        // From here every token read fails with this status until stopRefusing.
        components.keychain->refuse(platform::KeychainCall::copyMatching, unreadable);
        LaterRun restarted(mainActor, clock, components);
        const auto& auth = *restarted.components.auth;
        // Start-up's own refresh enforces, before any task runs.
        EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"}) << unreadable;
        EXPECT_EQ(restarted.blockedSites(), std::vector<std::string>{"news.example"}) << unreadable;
        advance(10s);
        // After 10 s the store is still restoring and retrying, not signed out, and the snapshot
        // keeps blocking.
        EXPECT_TRUE(auth.isRestoring()) << unreadable;
        EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"}) << unreadable;
        EXPECT_TRUE(restarted.refusesQuit()) << unreadable;
        EXPECT_EQ(readText(keptFile), kept) << unreadable << ": no sign-out forgets it";

        components.keychain->stopRefusing();
        // Advancing by the longest retry delay lets at least one more read happen after the
        // refusals stop.
        advance(AuthStore::longestRestoreRetryDelay);
        ASSERT_NE(auth.token(), nullptr) << unreadable << ": signed in once the token is read";
        EXPECT_EQ(auth.token()->rawValue, validToken()) << unreadable;
        EXPECT_FALSE(restarted.components.focusClient->sessionQueries.empty()) << unreadable;
        EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"}) << unreadable;
        EXPECT_TRUE(std::filesystem::exists(keptFile)) << unreadable;
    }
}

TEST_F(QuitGuardTest, AStartWhoseKeyringHangsGoesOnAtOnceAndEnforcesWhatWasKept) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep", "apps"}));
    boost::asio::thread_pool keychainThread(1);
    const auto hung = std::make_shared<HungKeychain>(components.keychain, platform::KeychainCall::copyMatching);
    // Token reads hang on the pool's single thread, so the restart's restore never completes
    // before answer().
    LaterRun restarted(mainActor, clock, components, [&](testing::InMemoryAppComponents& parts) {
        parts.authKeychain = hung;
        parts.keychainCalls =
            AuthStore::KeychainCalls{mainActor.context().get_executor(), keychainThread.get_executor()};
    });
    // Enforcement from the snapshot is already in place right after construction, without waiting
    // for the keyring.
    EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"});
    advance(30s);
    EXPECT_TRUE(restarted.components.auth->isRestoring());
    EXPECT_TRUE(restarted.refusesQuit());
    EXPECT_TRUE(std::filesystem::exists(components.dataFolder / "EnforcementSnapshot.json"));

    hung->answer();
    while (!restarted.components.auth->token()) ASSERT_EQ(testing::runOnePosted(mainActor.context()), 1u);
    keychainThread.join();
    // Lets the tasks that follow the sign-in finish, so the block is checked as it settles.
    mainActor.runUntilIdle();
    EXPECT_EQ(restarted.components.auth->token()->rawValue, validToken());
    EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"});
    EXPECT_TRUE(std::filesystem::exists(components.dataFolder / "EnforcementSnapshot.json"));
}

TEST_F(QuitGuardTest, ASignOutOrAccountSwitchTheKeychainAnswersAfterABlockBeganIsRefusedAndTheTokenKept) {
    const struct {
        const char* name;
        platform::KeychainCall hung;
        std::string_view unavailable;
    } cases[] = {
        {"sign-out", platform::KeychainCall::deleteItem, "Signing out is unavailable"},
        {"another account", platform::KeychainCall::add, "Signing in to another account is unavailable"},
    };
    for (const auto& [name, hungCall, unavailable] : cases) {
        // Each case gets its own components and its own data folder, named after the case, so no
        // snapshot or token is shared between cases.
        testing::InMemoryAppComponents parts(mainActor, clock);
        boost::asio::thread_pool keychainThread(1);
        const auto hung = std::make_shared<HungKeychain>(parts.keychain, hungCall);
        parts.authKeychain = hung;
        parts.keychainCalls =
            AuthStore::KeychainCalls{mainActor.context().get_executor(), keychainThread.get_executor()};
        parts.dataFolder = components.dataFolder / name;
        // Saved through the inner keychain. Reads are not hung, so start-up restores this token.
        ASSERT_TRUE(KeychainAuthTokenStore(parts.keychain, "service", "account").save(validToken()));
        TidewellCommandCenter center;
        AppDelegate run(parts, center, mainActor, clock);
        run.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
        while (!parts.auth->token()) ASSERT_EQ(testing::runOnePosted(mainActor.context()), 1u) << name;
        mainActor.runUntilIdle();
        // Answering every routine query and delivering no session leaves nothing blocking when the
        // button is pressed.
        auto& backend = *parts.routineBackend;
        backend.blocklistQueries.back()->deliver(
            std::vector<WebsiteBlocklist>{WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}});
        backend.filterQueries.back()->deliver({});
        backend.routineQueries.back()->deliver({});
        backend.settingsQueries.back()->deliver(WebsiteBlockingUserSettings{});
        parts.focusClient->sessionQueries.back()->deliver(std::nullopt);
        mainActor.runUntilIdle();
        ASSERT_FALSE(run.menuBarController()->quitState().isBlocking()) << name;

        // Pressed while nothing blocks; a session starts before the keychain answers.
        if (hungCall == platform::KeychainCall::deleteItem)
            parts.auth->signOut();
        else
            parts.auth->handleCallbackURL(
                *platform::URL::fromString("tidewell://auth/callback?token=" + validToken("someone-else")),
                platform::Instant(clock.now()));
        // The new session arrives while the keychain call is still stalled on the pool's thread.
        parts.signInChecks->acceptEveryToken();
        parts.focusClient->sessionQueries.back()->deliver(session(FocusSessionState::focus, 0s, 1500s, {"deep"}));
        mainActor.runUntilIdle();
        ASSERT_TRUE(run.menuBarController()->quitState().isBlocking()) << name;
        // When the keychain call completes, a block is already running, so the outcome is refused
        // and shown as an alert.
        hung->answer();
        while (parts.recordedAlerts->presented.empty())
            ASSERT_EQ(testing::runOnePosted(mainActor.context()), 1u) << name;
        keychainThread.join();
        mainActor.runUntilIdle();

        EXPECT_NE(parts.recordedAlerts->presented.back().informativeText.find(unavailable), std::string::npos)
            << name << ": " << parts.recordedAlerts->presented.back().informativeText;
        // The original token stays both signed in and stored, so the next start resumes the same
        // account.
        ASSERT_NE(parts.auth->token(), nullptr) << name;
        EXPECT_EQ(parts.auth->token()->rawValue, validToken()) << name;
        EXPECT_EQ(KeychainAuthTokenStore(parts.keychain, "service", "account").load().value_or(std::nullopt),
                  validToken())
            << name << ": the token is kept for the next start";
        EXPECT_TRUE(run.menuBarController()->quitState().isBlocking()) << name;
        EXPECT_EQ(parts.websiteController->applied.back(), std::vector<std::string>{"news.example"}) << name;
        // The block, the applied sites and the snapshot all stay as they were.
        EXPECT_TRUE(std::filesystem::exists(parts.dataFolder / "EnforcementSnapshot.json")) << name;
    }
}

// A kept token of another deployment is refused on each of the six queries; the user reads of it once, plainly.
TEST_F(QuitGuardTest, ARefusedTokenIsToldOnceWhicheverQueriesHearIt) {
    const auto refusal = [] {
        return std::make_exception_ptr(sync::ClientError::auth("The token is not valid for identity version Some(0)"));
    };
    const auto refuseRoutineQueries = [&] {
        auto& backend = *components.routineBackend;
        backend.blocklistQueries.back()->fail(refusal());
        backend.filterQueries.back()->fail(refusal());
        backend.routineQueries.back()->fail(refusal());
        backend.settingsQueries.back()->fail(refusal());
    };
    // Of the log from its `first` line.
    const auto refusalLines = [&](std::size_t first) {
        const auto all = components.logSink->messages();
        std::vector<std::string> lines;
        // Keeps any line that mentions refuse or AuthError, so a second report of the refusal in
        // different words would still be caught.
        for (auto line = all.begin() + static_cast<std::ptrdiff_t>(first); line != all.end(); ++line)
            if (line->find("refuse") != std::string::npos || line->find("AuthError") != std::string::npos)
                lines.push_back(*line);
        return lines;
    };
    const std::vector<std::string> toldOnce{
        "The deployment refuses the sign-in token; asking the user to sign in again"};
    const auto refused =
        AuthStore::State::error("Tidewell's account service no longer accepts this sign-in. Please sign in again.");

    // All of them, the routines' first.
    launchWithFacts();
    // All four routine queries fail first, then the session query.
    refuseRoutineQueries();
    components.focusClient->sessionQueries.back()->fail(refusal());
    mainActor.runUntilIdle();
    // However many queries report the refusal, the result is one error state and one log line.
    EXPECT_EQ(components.auth->state(), refused);
    EXPECT_EQ(refusalLines(0), toldOnce);

    // The routines' alone: a token that expired after the session's connection was opened.
    signIn(renewedToken());
    deliverBlocklists({});
    deliverSession(std::nullopt);
    // Marks where this round's log begins, so the earlier line is not counted again.
    const auto logged = components.logSink->messages().size();
    refuseRoutineQueries();
    mainActor.runUntilIdle();
    EXPECT_EQ(components.auth->state(), refused);
    EXPECT_EQ(refusalLines(logged), toldOnce);
}

TEST_F(QuitGuardTest, ATokenTheDeploymentKeepsRefusingAsksForASignInAgainButLiftsNoBlock) {
    const auto refuseToken = [this] {
        components.focusClient->sessionQueries.back()->fail(
            std::make_exception_ptr(sync::ClientError::auth("The token is not valid for identity version Some(1)")));
        mainActor.runUntilIdle();
    };
    const auto refused =
        AuthStore::State::error("Tidewell's account service no longer accepts this sign-in. Please sign in again.");
    launchWithFacts();

    // A failure is not read for words: only the refusal's own kind counts.
    components.focusClient->sessionQueries.back()->fail(
        std::make_exception_ptr(sync::ClientError::server("AuthError: token refused for identity version 1")));
    mainActor.runUntilIdle();
    ASSERT_NE(components.auth->token(), nullptr);
    advance(2s);
    deliverSession(std::nullopt);

    // Nothing blocks: the sign-in card comes back, and a new sign-in works.
    refuseToken();
    EXPECT_EQ(components.auth->state(), refused);
    EXPECT_FALSE(*commandCenter.isSignedIn);
    // With nothing blocking, the refusal signs the user out of the command center and leaves the
    // focus store Idle.
    EXPECT_TRUE(std::holds_alternative<FocusSessionStore::State::Idle>(components.focus->state->state));
    signIn(renewedToken());
    ASSERT_NE(components.auth->token(), nullptr);
    deliverBlocklists({});
    deliverSession(std::nullopt);

    // While a session blocks, what is kept goes on blocking until the session ends.
    make(Fact::site);
    const auto before = enforced();
    // This refusal arrives while the site session blocks.
    refuseToken();
    advance(10s);
    EXPECT_EQ(components.auth->state(), refused);
    EXPECT_EQ(enforced(), before);
    // The error state shows, yet enforcement and the quit refusal stay as they were.
    EXPECT_EQ(delegate.applicationShouldTerminate(), platform::TerminateReply::terminateCancel);

    // The 1500 s advance passes the session's end. Enforcement then empties, while the snapshot
    // file stays because no sign-out happened.
    advance(1500s);
    EXPECT_FALSE(controller().quitState().isBlocking());
    EXPECT_TRUE(components.websiteController->applied.back().empty());
    EXPECT_TRUE(std::filesystem::exists(components.dataFolder / "EnforcementSnapshot.json"));
}

}  // namespace
}  // namespace tidewell::app
