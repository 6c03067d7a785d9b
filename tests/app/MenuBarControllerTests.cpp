#include "app/shell/AppDelegate.h"

#include "app/MenuBarTesting.h"
#include "app/shell/MenuBarWindow.h"
#include "blocking/apps/MacAppBlockingSelectionFile.h"
#include "focus/support/FocusTab.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/foundation/TimeZoneProvider.h"
#include "platform/ui/ViewHost.h"
#include "support/LateClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
using testing::startOfTest;
using testing::validToken;

platform::Instant at(platform::Clock::Duration offset) {
    return platform::Instant(startOfTest + offset);
}

FocusSession session(FocusSessionState state, platform::Clock::Duration started, platform::Clock::Duration ends,
                     std::vector<std::string> blocklistIds = {"deep"}) {
    return FocusSession{.id = "session",
                        .state = state,
                        .periodStartTime = at(started),
                        .periodEndTime = at(ends),
                        .blockingEnabled = true,
                        .timerMode = TimerMode::countdown,
                        .blocklistIds = std::move(blocklistIds)};
}

// A routine that runs all day on every weekday.
ScheduledWebsiteBlockingSession permanentRoutine(std::string id, std::string blocklistId) {
    return ScheduledWebsiteBlockingSession{
        .id = std::move(id),
        .name = "Always",
        .isPermanent = true,
        .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
        .blocklistIds = {std::move(blocklistId)}};
}

MacBlockedApp app(std::string bundleIdentifier) {
    return MacBlockedApp{.bundleIdentifier = bundleIdentifier,
                         .displayName = bundleIdentifier,
                         .appPath = std::nullopt,
                         .bookmarkData = std::nullopt,
                         .addedAt = at(0s)};
}

// The application started over in-memory parts, on virtual time.
class MenuBarControllerTest : public ::testing::Test {
protected:
    void launch(const platform::InMemoryProcessEnvironment& environment = {}) {
        delegate.applicationDidFinishLaunching(environment);
        mainActor.runUntilIdle();
    }
    void storeToken(const std::string& token) {
        ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(token));
    }
    void signIn(const std::string& token) {
        components.auth->handleCallbackURL(*platform::URL::fromString("tidewell://auth/callback?token=" + token),
                                           platform::Instant(clock.now()));
        mainActor.runUntilIdle();
    }
    void deliverSession(std::optional<FocusSession> value) {
        components.focusClient->sessionQueries.back()->deliver(std::move(value));
        mainActor.runUntilIdle();
    }
    void deliverRoutines(std::vector<WebsiteBlocklist> blocklists,
                         std::vector<ScheduledWebsiteBlockingSession> routines = {}) {
        auto& backend = *components.routineBackend;
        backend.blocklistQueries.back()->deliver(std::move(blocklists));
        backend.filterQueries.back()->deliver({});
        backend.routineQueries.back()->deliver(std::move(routines));
        backend.settingsQueries.back()->deliver(WebsiteBlockingUserSettings{});
        mainActor.runUntilIdle();
    }
    void advance(platform::Clock::Duration duration) {
        clock.advance(duration);
        mainActor.runUntilIdle();
    }
    // Signed in, with a session and a blocklist "deep" of one site.
    void launchSignedIn(std::optional<FocusSession> focusSession) {
        storeToken(validToken());
        launch();
        deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}});
        deliverSession(std::move(focusSession));
    }
    MenuBarController& controller() { return *delegate.menuBarController(); }
    const StatusItemAppearance& shown() const { return components.statusItem->appearance; }

    platform::MainActor mainActor;
    platform::ManualClock clock{startOfTest};
    testing::InMemoryAppComponents components{mainActor, clock};
    TidewellCommandCenter commandCenter;
    AppDelegate delegate{components, commandCenter, mainActor, clock};
};

TEST_F(MenuBarControllerTest, StartUpBuildsEverythingInOrderAndDrawsBeforeAnyTaskRuns) {
    storeToken(validToken());
    delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});

    EXPECT_EQ(components.asked,
              (std::vector<std::string>{"launch at login", "update controller", "release policy", "auth", "focus",
                                        "routines", "routine break", "selections", "menu bar", "fonts"}));
    EXPECT_TRUE(components.loginItems->registered);
    EXPECT_EQ(components.releasePolicy->observations, 1);
    EXPECT_EQ(components.statusItem->drawCount, 1u);
    EXPECT_EQ(shown().toolTip, "Tidewell");
    // The restored token reaches the stores through a task that runs after start-up.
    EXPECT_TRUE(components.focusClient->sessionQueries.empty());
    mainActor.runUntilIdle();
    ASSERT_EQ(components.focusClient->sessionQueries.size(), 1u);
    EXPECT_EQ(components.focusClient->sessionQueries[0]->tokenRawValue, validToken());
    EXPECT_NE(delegate.updateController(), nullptr);
    EXPECT_NE(delegate.releasePolicyStore(), nullptr);
}

TEST_F(MenuBarControllerTest, StartUpStopsUnderATestRunnerOrAPreviewOnly) {
    const struct {
        const char* variable;
        const char* value;
        bool startsUp;
    } cases[] = {
        {"XCTestConfigurationFilePath", "", false},
        {"XCODE_RUNNING_FOR_PREVIEWS", "1", false},
        {"XCODE_RUNNING_FOR_PREVIEWS", "true", true},
        {"XCODE_RUNNING_FOR_PREVIEWS", "0", true},
    };
    for (const auto& [variable, value, startsUp] : cases) {
        platform::MainActor actor;
        platform::ManualClock caseClock{startOfTest};
        testing::InMemoryAppComponents parts{actor, caseClock};
        TidewellCommandCenter center;
        AppDelegate caseDelegate{parts, center, actor, caseClock};
        platform::InMemoryProcessEnvironment environment;
        environment.set(variable, value);
        caseDelegate.applicationDidFinishLaunching(environment);
        EXPECT_EQ(caseDelegate.menuBarController() != nullptr, startsUp) << variable << "=" << value;
        EXPECT_EQ(parts.asked.empty(), !startsUp) << variable << "=" << value;
    }
}

TEST_F(MenuBarControllerTest, LaunchingSignedOutEndsAStoredRoutineBreakAndEmptiesEnforcement) {
    const WebsiteBlockingSnapshot snapshot{.blocklists = {WebsiteBlocklist{.id = "b", .urls = {"a.example"}}},
                                           .scheduledSessions = {permanentRoutine("r", "b")}};
    MacRoutineBreakStore earlierRun(components.defaults, clock, components.logger());
    ASSERT_TRUE(earlierRun.takeBreak(snapshot, std::nullopt, at(0s)));

    launch();

    const auto& stores = controller().stores();
    EXPECT_FALSE(stores.routineBreakStore->activeBreak().has_value());
    EXPECT_TRUE(stores.blockingEnforcementStore->state().blockedDomains.empty());
    // Nothing was ever applied, so an empty list is no news to the browsers.
    EXPECT_TRUE(components.websiteController->applied.empty());
    EXPECT_FALSE(*commandCenter.isSignedIn);
    EXPECT_FALSE(controller().breakTakeoverController()->presentedSession());
}

TEST_F(MenuBarControllerTest, SignInReactionFollowsTheStateAndTheTokensRawText) {
    storeToken(validToken("first"));
    launch();
    const auto opens = [&] {
        return std::ranges::count_if(components.routineBackend->journal,
                                     [](const std::string& entry) { return entry.starts_with("open blocked_lists"); });
    };
    ASSERT_EQ(opens(), 1);
    ASSERT_EQ(components.focusClient->sessionQueries.size(), 1u);

    const struct {
        const char* name;
        AuthStore::State state;
        long routineOpens;
        std::size_t sessionQueries;
        bool routineStoreObserving;
    } steps[] = {
        {"same raw text again", AuthStore::State::signedIn(AuthToken(validToken("first"))), 1, 1, true},
        {"another token", AuthStore::State::signedIn(AuthToken(validToken("second"))), 2, 2, true},
        {"error", AuthStore::State::error("bad callback"), 2, 2, false},
        {"signed in after the error", AuthStore::State::signedIn(AuthToken(validToken("second"))), 3, 3, true},
        {"signed out", AuthStore::State::signedOut(), 3, 3, false},
    };
    for (const auto& step : steps) {
        controller().handleAuthStateChange(step.state);
        mainActor.runUntilIdle();
        EXPECT_EQ(opens(), step.routineOpens) << step.name;
        EXPECT_EQ(components.focusClient->sessionQueries.size(), step.sessionQueries) << step.name;
        EXPECT_EQ(controller().stores().blockingDataStore->observedTokenRawValue().has_value(),
                  step.routineStoreObserving)
            << step.name;
    }
}

TEST_F(MenuBarControllerTest, SigningOutReleasesTheBrowsersAndApplicationsOnce) {
    launchSignedIn(session(FocusSessionState::focus, -60s, 1440s));
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Game"), "deep"));
    mainActor.runUntilIdle();
    ASSERT_EQ(components.websiteController->applied.back(), std::vector<std::string>{"news.example"});
    ASSERT_EQ(components.appController->applied.back(), std::vector<std::string>{"org.example.Game"});
    const auto websiteCalls = components.websiteController->applied.size();
    const auto appCalls = components.appController->applied.size();

    components.auth->signOut();
    mainActor.runUntilIdle();
    advance(1s);

    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls + 1);
    EXPECT_TRUE(components.websiteController->applied.back().empty());
    EXPECT_EQ(components.appController->applied.size(), appCalls + 1);
    EXPECT_TRUE(components.appController->applied.back().empty());
    EXPECT_EQ(shown().toolTip, "Tidewell");
}

TEST_F(MenuBarControllerTest, TheTakeoverCoversARunningBreakUnlessAPreviewShows) {
    const FocusSession preview = session(FocusSessionState::breakSession, -30s, 270s);
    const struct {
        const char* name;
        std::optional<FocusSession> session;
        bool previewing;
        std::optional<FocusSession> covered;
    } cases[] = {
        {"running break", session(FocusSessionState::breakSession, -60s, 240s), false,
         session(FocusSessionState::breakSession, -60s, 240s)},
        {"break at its end", session(FocusSessionState::breakSession, -300s, 0s), false, std::nullopt},
        {"focus", session(FocusSessionState::focus, -60s, 240s), false, std::nullopt},
        {"no session", std::nullopt, false, std::nullopt},
        {"running break under a preview", session(FocusSessionState::breakSession, -60s, 1240s), true, preview},
        {"no session under a preview", std::nullopt, true, preview},
    };
    launchSignedIn(std::nullopt);
    auto& takeover = *controller().breakTakeoverController();
    for (const auto& [name, focusSession, previewing, covered] : cases) {
        deliverSession(focusSession);
        if (previewing) {
            takeover.present(preview);
            takeover.isPreviewing = true;
        }
        controller().refresh(at(0s));
        EXPECT_EQ(takeover.presentedSession(), covered) << name;
        EXPECT_EQ(takeover.isPreviewing, previewing) << name;
        takeover.dismiss();
    }
}

TEST_F(MenuBarControllerTest, TheStatusItemIsDrawnOnlyWhenItsDisplayChanges) {
    launchSignedIn(std::nullopt);
    const struct {
        const char* name;
        std::optional<FocusSession> session;
        platform::Clock::Duration now;
        std::size_t draws;
        StatusItemAppearance appearance;
    } steps[] = {
        {"idle again", std::nullopt, 0s, 0, {}},
        {"focus starts",
         session(FocusSessionState::focus, 0s, 1500s),
         0s,
         1,
         {std::nullopt, StatusItemTitle{"25:00", StatusItemTitleColor::label}, "Tidewell focus"}},
        {"a redelivered session", session(FocusSessionState::focus, 0s, 1500s), 0s, 0, {}},
        // The clock moves on through every second between, and the timer draws each one once.
        {"next second",
         session(FocusSessionState::focus, 0s, 1500s),
         1255s,
         1255,
         {std::nullopt, StatusItemTitle{"4:05", StatusItemTitleColor::label}, "Tidewell focus"}},
        {"same text, now a break",
         session(FocusSessionState::breakSession, 0s, 1500s),
         1255s,
         1,
         {std::nullopt, StatusItemTitle{"4:05", StatusItemTitleColor::systemGreen}, "Tidewell break"}},
        {"break over, state unchanged",
         session(FocusSessionState::breakSession, 0s, 1500s),
         1500s,
         245,
         {StatusItemImage{"MenuBarIcon", "brain", "Tidewell"}, std::nullopt, "Tidewell"}},
        {"focus past its end", session(FocusSessionState::focus, 0s, 1500s), 1600s, 0, {}},
    };
    for (const auto& step : steps) {
        const auto before = components.statusItem->drawCount;
        clock.setNow(startOfTest + step.now);
        deliverSession(step.session);
        controller().refresh(at(step.now));
        EXPECT_EQ(components.statusItem->drawCount - before, step.draws) << step.name;
        if (step.draws > 0) {
            EXPECT_EQ(shown(), step.appearance) << step.name;
        }
    }
}

TEST_F(MenuBarControllerTest, TheTimerRedrawsOncePerSecondAndTheBreakEndsAtItsEnd) {
    launchSignedIn(session(FocusSessionState::breakSession, 0s, 3s));
    ASSERT_EQ(shown().title, (StatusItemTitle{"0:03", StatusItemTitleColor::systemGreen}));
    ASSERT_TRUE(controller().breakTakeoverController()->presentedSession());
    const auto draws = components.statusItem->drawCount;

    advance(1s);
    advance(1s);
    EXPECT_EQ(shown().title->text, "0:01");
    advance(1s);

    EXPECT_EQ(components.statusItem->drawCount, draws + 3);
    EXPECT_EQ(shown().toolTip, "Tidewell");
    EXPECT_FALSE(controller().breakTakeoverController()->presentedSession());
}

TEST_F(MenuBarControllerTest, BrowsersAndApplicationsHearOnlyOfChangedLists) {
    launchSignedIn(session(FocusSessionState::focus, 0s, 1500s));
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Game"), "deep"));
    mainActor.runUntilIdle();
    const auto websiteCalls = components.websiteController->applied.size();
    const auto appCalls = components.appController->applied.size();

    advance(5s);
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Chat"), "other"));
    mainActor.runUntilIdle();
    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls);
    EXPECT_EQ(components.appController->applied.size(), appCalls);

    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Chat"), "deep"));
    deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example", "video.example"}}});
    EXPECT_EQ(components.websiteController->applied.back(),
              (std::vector<std::string>{"news.example", "video.example"}));
    EXPECT_EQ(components.appController->applied.back(),
              (std::vector<std::string>{"org.example.Chat", "org.example.Game"}));
}

TEST_F(MenuBarControllerTest, SteadyTicksLeaveEnforcementAloneAndItsStoresSilent) {
    launchSignedIn(session(FocusSessionState::focus, 0s, 1500s));
    deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}, WebsiteBlocklist{.id = "always"}},
                    {permanentRoutine("r", "always")});
    ASSERT_TRUE(controller().stores().appBlockingSelectionStore->add(app("org.example.Game"), "always"));
    mainActor.runUntilIdle();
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
    EXPECT_EQ(shown().title->text, "24:30");
    EXPECT_EQ(controller().stores().blockingEnforcementStore->state().blockedDomains.items(),
              std::vector<std::string>{"news.example"});
    EXPECT_EQ(controller().appBlockingEnforcementStore()->state().activeBlocklistIds,
              (std::vector<std::string>{"deep", "always"}));
}

TEST_F(MenuBarControllerTest, EnforcementChangesWhenTheClockCrossesABoundaryOfASessionOrARoutine) {
    const platform::TimeZoneProvider::CurrentOverride utc(*platform::TimeZoneProvider::zone("Etc/UTC"));
    // Monday 09:00 UTC: a session blocking "deep" ends at 09:05:00.5; a routine
    // blocks "later" from 09:10 to 09:20 every day, another "monday" all Monday.
    launchSignedIn(session(FocusSessionState::focus, 0s, 300s + 500ms));
    ScheduledWebsiteBlockingSession window = permanentRoutine("window", "later");
    window.isPermanent = false;
    window.startTimeHour = 9;
    window.startTimeMinute = 10;
    window.endTimeHour = 9;
    window.endTimeMinute = 20;
    ScheduledWebsiteBlockingSession mondays = permanentRoutine("mondays", "monday");
    mondays.repeatOn = {WebsiteBlockingWeekday::monday};
    deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}},
                     WebsiteBlocklist{.id = "later", .urls = {"video.example"}},
                     WebsiteBlocklist{.id = "monday", .urls = {"mail.example"}}},
                    {window, mondays});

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
        clock.setNow(startOfTest + offset);
        controller().refresh(at(offset));
        EXPECT_EQ(controller().stores().blockingEnforcementStore->state().blockedDomains.items(), blocked)
            << std::chrono::duration_cast<std::chrono::seconds>(offset).count() << " s";
        EXPECT_EQ(components.websiteController->applied.back(), blocked);
    }
}

TEST_F(MenuBarControllerTest, TheCommandCenterLearnsTheFactsOnEveryRefresh) {
    launchSignedIn(std::nullopt);
    auto& selections = *controller().stores().appBlockingSelectionStore;
    ASSERT_TRUE(selections.add(app("org.example.Game"), "gone-blocklist"));
    ASSERT_TRUE(selections.add(app("org.example.Game"), "deep"));
    mainActor.runUntilIdle();
    EXPECT_TRUE(*commandCenter.isSignedIn);
    EXPECT_FALSE(*commandCenter.isBlockingActive);
    EXPECT_EQ(*commandCenter.selectedAppCount, 2);

    // A routine break alone counts as blocking.
    const WebsiteBlockingSnapshot snapshot{.blocklists = {WebsiteBlocklist{.id = "b"}},
                                           .scheduledSessions = {permanentRoutine("r", "b")}};
    ASSERT_TRUE(controller().stores().routineBreakStore->takeBreak(snapshot, std::nullopt, at(0s)));
    mainActor.runUntilIdle();
    EXPECT_TRUE(controller().stores().blockingEnforcementStore->state().blockedDomains.empty());
    EXPECT_TRUE(*commandCenter.isBlockingActive);

    int notices = 0;
    const auto subscription = commandCenter.isBlockingActive.publisher().sink([&](bool) { ++notices; });
    notices = 0;
    advance(1s);
    EXPECT_EQ(notices, 1);
}

TEST_F(MenuBarControllerTest, APreviewChangesOnlyTheStatusItem) {
    launchSignedIn(session(FocusSessionState::idle, 0s, 0s, {}));
    const auto websiteCalls = components.websiteController->applied.size();
    components.focus->showPreview(FocusSessionPreviewKind::breakSession, 5s, at(0s));
    mainActor.runUntilIdle();

    EXPECT_EQ(shown().toolTip, "Tidewell break");
    EXPECT_FALSE(controller().breakTakeoverController()->presentedSession());
    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls);
}

TEST_F(MenuBarControllerTest, AGoneControllerTurnsTicksNoticesAndHandlersIntoNothing) {
    storeToken(validToken());
    AppStores stores{
        .authStore = components.authStore(),
        .focusSessionStore = components.focusSessionStore(),
        .blockingDataStore = components.makeWebsiteBlockingStore(),
        .routineBreakStore = components.makeRoutineBreakStore(),
        .blockingEnforcementStore = std::make_shared<WebsiteBlockingEnforcementStore>(),
        .appBlockingSelectionStore = components.makeAppBlockingSelectionStore(),
        .releasePolicyStore = components.makeReleasePolicyStore(),
        .updateChecker = components.makeUpdateController(),
    };
    auto gone = MenuBarController::create(stores, components.makeMenuBarParts(), commandCenter, mainActor, clock);
    mainActor.runUntilIdle();
    const auto draws = components.statusItem->drawCount;
    const auto sessionQueries = components.focusClient->sessionQueries.size();
    gone.reset();

    stores.authStore->signOut();
    signIn(validToken("after"));
    advance(3s);
    commandCenter.showTidewell();
    components.statusItem->press();
    bool terminated = false;
    components.application.onTerminate = [&] { terminated = true; };
    commandCenter.quitHandler();
    commandCenter.reportIssue();
    mainActor.runUntilIdle();

    EXPECT_FALSE(terminated);
    // The report needs no controller.
    EXPECT_EQ(components.issueReports, 1);
    EXPECT_EQ(components.statusItem->drawCount, draws);
    EXPECT_EQ(components.focusClient->sessionQueries.size(), sessionQueries);
    EXPECT_FALSE(components.popover->shown);
}

TEST_F(MenuBarControllerTest, TheStatusItemAndTheShowCommandOpenAndCloseThePopover) {
    launch();
    components.statusItem->press();
    EXPECT_TRUE(components.popover->shown);
    commandCenter.showTidewell();
    EXPECT_TRUE(components.popover->shown);
    EXPECT_EQ(components.popover->showCount, 2u);
    components.statusItem->press();
    EXPECT_FALSE(components.popover->shown);
    delegate.receiveFromSecondStart("show");
    EXPECT_TRUE(components.popover->shown);
}

TEST_F(MenuBarControllerTest, OnlyTheFirstOpenedURLReachesTheAuthStoreAfterTheHandlerReturns) {
    launch();
    const auto url = [](const std::string& token) {
        return *platform::URL::fromString("tidewell://auth/callback?token=" + token);
    };
    delegate.open({url(validToken("first")), url(validToken("second"))});
    EXPECT_EQ(components.auth->token(), nullptr);
    mainActor.runUntilIdle();
    ASSERT_NE(components.auth->token(), nullptr);
    EXPECT_EQ(components.auth->token()->rawValue, validToken("first"));

    delegate.receiveFromSecondStart("tidewell://auth/callback?token=" + validToken("third"));
    mainActor.runUntilIdle();
    EXPECT_EQ(components.auth->token()->rawValue, validToken("third"));

    delegate.open({});
    delegate.receiveFromSecondStart("not a url at all \x01");
    mainActor.runUntilIdle();
    EXPECT_EQ(components.auth->token()->rawValue, validToken("third"));
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The application started with the quit road wired as the program wires it:
// terminating asks the delegate, and counts when allowed.
class QuitGuardTest : public MenuBarControllerTest {
protected:
    QuitGuardTest() {
        components.application.shouldTerminate = [this] { return delegate.applicationShouldTerminate(); };
        components.application.onTerminate = [this] { ++terminations; };
        components.makePopoverContent = [this](const PopoverContentInputs& inputs) {
            popoverInputs = inputs;
            return platform::ui::View{};
        };
    }

    // Signed in, the blocklist "deep" of one site and "apps" of none, the
    // application "com.example.chat" chosen for "apps" and "com.example.notes"
    // for "idle", and a routine "always" over "deep"; each fact is then set up
    // by the case.
    void launchWithFacts() {
        storeToken(validToken());
        launch();
        deliverBlocklists({});
        chooseApplications();
        deliverSession(std::nullopt);
    }
    void deliverBlocklists(std::vector<ScheduledWebsiteBlockingSession> routines) {
        deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}, WebsiteBlocklist{.id = "apps"},
                         WebsiteBlocklist{.id = "idle"}},
                        std::move(routines));
    }
    void chooseApplications() {
        auto& selections = *controller().stores().appBlockingSelectionStore;
        ASSERT_TRUE(selections.add(app("com.example.chat"), "apps"));
        ASSERT_TRUE(selections.add(app("com.example.notes"), "idle"));
        mainActor.runUntilIdle();
    }
    // Nothing blocks any more.
    void reset() {
        controller().stores().routineBreakStore->endBreak();
        deliverBlocklists({});
        deliverSession(std::nullopt);
    }

    enum class Fact { nothing, site, application, routineBreak };

    void make(Fact fact) {
        switch (fact) {
            case Fact::nothing:
                break;
            case Fact::site:
                deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep"}));
                break;
            case Fact::application:
                deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"apps"}));
                break;
            case Fact::routineBreak: {
                // The break pauses the routine, so nothing else blocks; one break an hour is allowed.
                deliverBlocklists({permanentRoutine("always", "deep")});
                const auto& stores = controller().stores();
                ASSERT_TRUE(
                    stores.routineBreakStore->takeBreak(*stores.blockingDataStore->snapshot, std::nullopt, at(0s)));
                mainActor.runUntilIdle();
                break;
            }
        }
    }

    // What the refusal must leave alone.
    auto enforced() {
        const auto& stores = controller().stores();
        return std::tuple(stores.blockingEnforcementStore->state(), controller().appBlockingEnforcementStore()->state(),
                          stores.routineBreakStore->activeBreak(),
                          stores.appBlockingSelectionStore->selectionsByBlocklistId(),
                          components.websiteController->applied.size(), components.appController->applied.size());
    }

    int terminations = 0;
    std::optional<PopoverContentInputs> popoverInputs;
};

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
    for (const auto& [name, fact, state] : cases) {
        make(fact);
        EXPECT_EQ(controller().quitState(), state) << name;
        reset();
    }
    // A blocklist active now without a site or a chosen application does not count.
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"idle-without-apps"}));
    EXPECT_FALSE(controller().appBlockingEnforcementStore()->state().activeBlocklistIds.empty());
    EXPECT_EQ(controller().quitState(), BlockingQuitState{});
}

TEST_F(QuitGuardTest, EveryQuitRoadIsRefusedWithTheAlertWhileAnythingBlocksAndChangesNothing) {
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"the quit command", [this] { commandCenter.quitHandler(); }},
        {"the popover's quit", [this] { popoverInputs->requestQuit(); }},
        {"the system's request", [this] { components.application.terminate(); }},
    };
    launchWithFacts();
    for (const Fact fact : {Fact::site, Fact::application, Fact::routineBreak}) {
        make(fact);
        for (const auto& [road, quit] : roads) {
            const auto before = enforced();
            const auto alerts = components.recordedAlerts->presented.size();
            quit();
            mainActor.runUntilIdle();
            EXPECT_EQ(terminations, 0) << road;
            ASSERT_EQ(components.recordedAlerts->presented.size(), alerts + 1) << road;
            EXPECT_EQ(components.recordedAlerts->presented.back(), BlockingTerminationGuard::blockedQuitAlert())
                << road;
            EXPECT_EQ(enforced(), before) << road;
        }
        reset();
    }
    EXPECT_EQ(BlockingTerminationGuard::blockedQuitAlert().messageText, "Tidewell is protecting an active boundary");
}

TEST_F(QuitGuardTest, WhileAnythingBlocksASignInLinkForAnotherAccountIsRefusedButARenewedTokenIsTaken) {
    const auto openLink = [this](const std::string& token) {
        delegate.receiveFromSecondStart("tidewell://auth/callback?token=" + token);
        mainActor.runUntilIdle();
    };
    const auto mentions = [this](std::string_view text) {
        return std::ranges::any_of(components.logSink->messages(),
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const std::string someoneElse = validToken("someone-else");
    const std::string renewed = testing::jwt(
        fmt::format(R"({{"sub":"demo","exp":{}}})",
                    std::chrono::duration_cast<std::chrono::seconds>(startOfTest.time_since_epoch()).count() + 7200));
    launchWithFacts();
    for (const Fact fact : {Fact::site, Fact::application, Fact::routineBreak}) {
        make(fact);
        const auto before = enforced();
        const auto alerts = components.recordedAlerts->presented.size();
        openLink(someoneElse);
        EXPECT_EQ(components.auth->token()->rawValue, validToken());
        EXPECT_EQ(enforced(), before);
        ASSERT_EQ(components.recordedAlerts->presented.size(), alerts + 1);
        EXPECT_EQ(components.recordedAlerts->presented.back().informativeText,
                  "Signing in to another account is unavailable until the active focus session, routine, or "
                  "routine break ends.");
        reset();
    }
    EXPECT_TRUE(mentions("Sign-in callback refused: Another account cannot sign in while Tidewell is blocking."));
    EXPECT_FALSE(mentions(someoneElse));

    make(Fact::site);
    const auto alerts = components.recordedAlerts->presented.size();
    openLink(renewed);
    EXPECT_EQ(components.auth->token()->rawValue, renewed);
    EXPECT_TRUE(controller().quitState().isBlocking());

    reset();
    openLink(someoneElse);
    EXPECT_EQ(components.auth->token()->rawValue, someoneElse) << "with nothing blocked any account may sign in";
    EXPECT_EQ(components.recordedAlerts->presented.size(), alerts);
}

// A later start of the application over the same keychain and data folder,
// whose deployment never answers.
struct LaterRun {
    LaterRun(platform::MainActor& mainActor, platform::ManualClock& clock,
             const testing::InMemoryAppComponents& earlier)
        : components(mainActor, clock),
          delegate(components, commandCenter, mainActor, clock) {
        components.keychain = earlier.keychain;
        components.dataFolder = earlier.dataFolder;
        delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
    }
    // What the application and browser controllers were last told to block.
    std::vector<std::string> blockedApps() const { return lastOf(components.appController->applied); }
    std::vector<std::string> blockedSites() const { return lastOf(components.websiteController->applied); }
    static std::vector<std::string> lastOf(const std::vector<std::vector<std::string>>& applied) {
        return applied.empty() ? std::vector<std::string>{} : applied.back();
    }
    bool refusesQuit() { return delegate.applicationShouldTerminate() == platform::TerminateReply::terminateCancel; }

    testing::InMemoryAppComponents components;
    TidewellCommandCenter commandCenter;
    AppDelegate delegate;
};

TEST_F(QuitGuardTest, ARestartWithoutTheDeploymentEnforcesTheLastLoadedSessionUntilItEnds) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"deep", "apps"}));
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    ASSERT_TRUE(std::filesystem::exists(keptFile));
    EXPECT_EQ(std::filesystem::status(keptFile).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(readText(keptFile).find(validToken()), std::string::npos);
    EXPECT_EQ(readText(keptFile).find("eyJ"), std::string::npos) << "no token in any form";

    advance(60s);
    LaterRun restarted(mainActor, clock, components);
    // Checked before the main actor runs anything: start-up's own refresh enforces.
    EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{"com.example.chat"});
    EXPECT_EQ(restarted.blockedSites(), std::vector<std::string>{"news.example"});
    EXPECT_TRUE(restarted.refusesQuit());
    mainActor.runUntilIdle();
    EXPECT_TRUE(restarted.refusesQuit());
    // Only enforcement reads the kept copy.
    const auto& stores = restarted.delegate.menuBarController()->stores();
    EXPECT_TRUE(std::holds_alternative<FocusSessionStore::State::Loading>(stores.focusSessionStore->state->state));
    EXPECT_EQ(*stores.blockingDataStore->snapshot, WebsiteBlockingSnapshot::empty());
    EXPECT_TRUE(restarted.components.statusItem->appearance.image.has_value());

    advance(1440s);
    EXPECT_EQ(restarted.blockedApps(), std::vector<std::string>{});
    EXPECT_FALSE(restarted.refusesQuit()) << "the kept session has ended";
}

TEST_F(QuitGuardTest, AKeptSnapshotServesOnlyItsOwnSignedInSubjectAndSigningOutRemovesIt) {
    launchWithFacts();
    deliverSession(session(FocusSessionState::focus, 0s, 1500s, {"apps"}));
    const auto keptFile = components.dataFolder / "EnforcementSnapshot.json";
    ASSERT_TRUE(std::filesystem::exists(keptFile));

    ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(validToken("someone-else")));
    {
        LaterRun anotherAccount(mainActor, clock, components);
        mainActor.runUntilIdle();
        EXPECT_EQ(anotherAccount.blockedApps(), std::vector<std::string>{});
        EXPECT_FALSE(anotherAccount.refusesQuit());
    }

    ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").deleteToken());
    {
        LaterRun signedOut(mainActor, clock, components);
        mainActor.runUntilIdle();
        EXPECT_EQ(signedOut.blockedApps(), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(keptFile)) << "a signed-out start forgets it";
    }
}

TEST_F(QuitGuardTest, AnUnreadableKeptSnapshotIsSetAsideAndEnforcesNothing) {
    storeToken(validToken());
    std::filesystem::create_directories(components.dataFolder);
    std::ofstream(components.dataFolder / "EnforcementSnapshot.json") << R"({"blocklists": "not a list"})";
    launch();
    EXPECT_FALSE(controller().quitState().isBlocking());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(components.dataFolder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.front().starts_with("EnforcementSnapshot.unreadable-")) << names.front();
}

TEST_F(QuitGuardTest, WithNothingBlockedEveryQuitRoadTerminatesWithoutAnAlert) {
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"the quit command", [this] { commandCenter.quit(); }},
        {"the popover's quit", [this] { popoverInputs->requestQuit(); }},
        {"the system's request", [this] { components.application.terminate(); }},
    };
    // Before start-up has built a controller, nothing stands in the way.
    EXPECT_EQ(delegate.applicationShouldTerminate(), platform::TerminateReply::terminateNow);
    launchWithFacts();
    int expected = 0;
    for (const auto& [road, quit] : roads) {
        quit();
        EXPECT_EQ(terminations, ++expected) << road;
    }
    EXPECT_TRUE(components.recordedAlerts->presented.empty());
}

TEST_F(QuitGuardTest, ClearingLocalDataDoesNothingAtAllWhileAnythingBlocks) {
    launchWithFacts();
    int refreshes = 0;
    const auto counted = commandCenter.isSignedIn.publisher().sink([&](bool) { ++refreshes; });
    const auto file = controller().stores().appBlockingSelectionStore->fileURL();
    for (const Fact fact : {Fact::site, Fact::application, Fact::routineBreak}) {
        make(fact);
        const auto before = enforced();
        const auto contents = readText(file);
        refreshes = 0;
        commandCenter.clearLocalAppBlockingDataHandler();
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(enforced(), before);
        EXPECT_EQ(readText(file), contents);
        reset();
    }
}

TEST_F(QuitGuardTest, ClearingLocalDataEmptiesTheSelectionsAndTheirFileThenRefreshesOnce) {
    const struct {
        const char* name;
        // Done to the selections' folder before clearing.
        std::function<void(const std::filesystem::path&)> prepare;
        bool saved;
    } cases[] = {
        {"the file is there", [](const std::filesystem::path&) {}, true},
        {"the folder is gone", [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder); }, true},
        {"a file stands where the folder belongs",
         [](const std::filesystem::path& folder) {
             std::filesystem::remove_all(folder);
             std::ofstream(folder) << "not a folder";
         },
         false},
    };
    launchWithFacts();
    const auto& store = *controller().stores().appBlockingSelectionStore;
    const auto file = store.fileURL();
    int refreshes = 0;
    const auto counted = commandCenter.isSignedIn.publisher().sink([&](bool) { ++refreshes; });
    for (const auto& [name, prepare, saved] : cases) {
        std::filesystem::remove_all(file.parent_path());
        chooseApplications();
        prepare(file.parent_path());
        const auto logged = components.logSink->messages().size();
        refreshes = 0;

        commandCenter.clearLocalAppBlockingData();

        EXPECT_TRUE(store.selectionsByBlocklistId().empty()) << name;
        EXPECT_EQ(*commandCenter.selectedAppCount, 0) << name;
        EXPECT_EQ(refreshes, 1) << name;
        if (saved) {
            EXPECT_EQ(MacAppBlockingSelectionFile::decode(readText(file)), SelectionsByBlocklistId{}) << name;
            EXPECT_EQ(std::filesystem::status(file).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
                << name;
            EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions(), std::filesystem::perms::owner_all)
                << name;
        } else {
            ASSERT_GT(components.logSink->messages().size(), logged) << name;
            EXPECT_TRUE(components.logSink->messages().back().starts_with("Could not save the application selections"))
                << name;
        }
    }
}

TEST(MenuBarControllerReportIssueTest, OpensTheIssueFormForThisBuildOnlyAtAWebAddress) {
    const platform::InfoDictionary versioned(
        {{"CFBundleShortVersionString", std::string("1.4.2")}, {"CFBundleVersion", std::string("87")}});
    const struct {
        const char* name;
        const char* signInURL;
        const platform::InfoDictionary& info;
        std::optional<std::string> opened;
    } cases[] = {
        {"versioned", "https://tidewell.test/desktop-auth?from=app#top", versioned,
         "https://tidewell.test/report-issue?source=macos&title=Tidewell%20for%20Mac%20issue&description=Version%"
         "20v1.4.2%20%2887%29#top"},
        {"no version entries", "http://127.0.0.1:8080/desktop-auth", platform::InfoDictionary{},
         "http://127.0.0.1:8080/report-issue?source=macos&title=Tidewell%20for%20Mac%20issue&description=Version%"
         "20v%3F.%3F.%3F%20%28%3F%29"},
        {"a relative base", "desktop-auth", versioned, std::nullopt},
        {"another scheme", "file:///etc/desktop-auth", versioned, std::nullopt},
    };
    for (const auto& [name, signInURL, info, expected] : cases) {
        auto sink = std::make_shared<platform::MemoryLogSink>();
        std::vector<std::string> opened;
        MenuBarController::reportIssue(
            *platform::URL::fromString(signInURL), info,
            [&](const platform::URL& url) { opened.push_back(url.absoluteString()); },
            platform::Logger("test", "test", sink));
        EXPECT_EQ(opened, expected ? std::vector{*expected} : std::vector<std::string>{}) << name;
        EXPECT_EQ(sink->messages().size(), expected ? 0u : 1u) << name;
    }
}

TEST_F(QuitGuardTest, APreviewShowsATenSecondBreakThatRefreshesLeaveAloneAndSkippingOnlyDismisses) {
    launchWithFacts();
    advance(2s);
    popoverInputs->requestBreakTakeoverPreview();
    auto& takeover = *controller().breakTakeoverController();
    ASSERT_TRUE(takeover.presentedSession());
    EXPECT_EQ(takeover.presentedSession()->id, "break-takeover-preview");
    EXPECT_EQ(takeover.presentedSession()->state, FocusSessionState::breakSession);
    EXPECT_EQ(takeover.presentedSession()->periodStartTime, at(2s));
    EXPECT_EQ(takeover.presentedSession()->periodEndTime, at(12s));
    const auto calls = components.focusClient->calls.size();

    advance(3s);
    EXPECT_TRUE(takeover.isPreviewing);
    EXPECT_EQ(takeover.presentedSession()->id, "break-takeover-preview");

    platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> { co_await takeover.skipBreak(); }());
    EXPECT_FALSE(takeover.presentedSession());
    EXPECT_FALSE(takeover.isPreviewing);
    EXPECT_EQ(components.focusClient->calls.size(), calls);
}

TEST_F(QuitGuardTest, APreviewEndsByItselfAfterItsTenSecondsAndARunningBreakTakesTheScreensBack) {
    launchWithFacts();
    auto& takeover = *controller().breakTakeoverController();
    popoverInputs->requestBreakTakeoverPreview();
    advance(4s);
    // A second preview restarts the ten seconds.
    popoverInputs->requestBreakTakeoverPreview();
    advance(9s);
    ASSERT_TRUE(takeover.isPreviewing);
    ASSERT_TRUE(takeover.presentedSession());
    EXPECT_EQ(takeover.presentedSession()->id, "break-takeover-preview");

    advance(1s);
    EXPECT_FALSE(takeover.isPreviewing);
    EXPECT_FALSE(takeover.presentedSession());

    // Under a preview the account's break starts; when the preview ends, the break shows at once.
    const FocusSession realBreak = session(FocusSessionState::breakSession, 14s, 314s);
    popoverInputs->requestBreakTakeoverPreview();
    deliverSession(realBreak);
    EXPECT_EQ(takeover.presentedSession()->id, "break-takeover-preview");
    clock.advance(10s);
    EXPECT_FALSE(takeover.isPreviewing);
    EXPECT_EQ(takeover.presentedSession(), realBreak);
}

TEST_F(QuitGuardTest, AdvancingNeedsATokenAndRunsInATaskOfItsOwn) {
    launch();
    commandCenter.advanceTimerHandler();
    mainActor.runUntilIdle();
    EXPECT_TRUE(components.focusClient->calls.empty());

    signIn(validToken());
    deliverSession(session(FocusSessionState::idle, 0s, 0s, {}));
    const auto calls = components.focusClient->calls.size();
    commandCenter.advanceTimerHandler();
    EXPECT_EQ(components.focusClient->calls.size(), calls);
    mainActor.runUntilIdle();
    ASSERT_GT(components.focusClient->calls.size(), calls);
    EXPECT_EQ(components.focusClient->calls[calls].tokenRawValue, validToken());
}

TEST_F(QuitGuardTest, TheAdvanceTimerHotKeyAdvancesOnlyWhileSignedInAndIsKeptOnlyWhenRegistered) {
    launch();
    ASSERT_EQ(components.hotKeys->registrations.size(), 1u);
    EXPECT_EQ(components.hotKeys->registrations[0].identifier, GlobalHotKeyController::identifier);
    components.hotKeys->press(GlobalHotKeyController::identifier);
    mainActor.runUntilIdle();
    EXPECT_TRUE(components.focusClient->calls.empty()) << "signed out, a press does nothing";

    signIn(validToken());
    deliverSession(session(FocusSessionState::idle, 0s, 0s, {}));
    const auto calls = components.focusClient->calls.size();
    components.hotKeys->press(GlobalHotKeyController::identifier);
    mainActor.runUntilIdle();
    ASSERT_GT(components.focusClient->calls.size(), calls);
    EXPECT_EQ(components.focusClient->calls[calls].tokenRawValue, validToken());
}

TEST_F(QuitGuardTest, ARefusedHotKeyLeavesNoHandlerBehind) {
    components.hotKeys->registers = false;
    launch();
    EXPECT_EQ(components.hotKeys->registrations.size(), 1u);
    EXPECT_FALSE(components.hotKeys->handler) << "the desktop refused the key, so nothing listens for it";
}

TEST(SecondStartMessageTest, IsTheFirstArgumentElseShow) {
    const char* withURL[] = {"tidewell", "tidewell://auth/callback?token=x", "extra"};
    const char* bare[] = {"tidewell"};
    EXPECT_EQ(secondStartMessage(3, withURL), "tidewell://auth/callback?token=x");
    EXPECT_EQ(secondStartMessage(1, bare), "show");
}

// The application on timers that fire late by `latenesses` in turn, signed in
// with a countdown that ends `end` after the start.
class LateTimerTest : public ::testing::Test {
protected:
    explicit LateTimerTest(std::vector<platform::Clock::Duration> latenesses) : clock{manual, std::move(latenesses)} {}

    void launchCountingDown(platform::Clock::Duration end) {
        testing::launchSignedIn(components, delegate, mainActor);
        components.focusClient->sessionQueries.back()->deliver(
            testing::countdownSession(FocusSessionState::focus, end));
        mainActor.runUntilIdle();
    }
    void advance(platform::Clock::Duration duration) {
        manual.advance(duration);
        mainActor.runUntilIdle();
    }

    platform::MainActor mainActor;
    platform::ManualClock manual{startOfTest};
    tidewell::testing::LateClock clock;
    testing::InMemoryAppComponents components{mainActor, clock};
    TidewellCommandCenter commandCenter;
    AppDelegate delegate{components, commandCenter, mainActor, clock};
};

// Timers late by amounts that change from one to the next, up to nearly a second.
class JitteryTimerTest : public LateTimerTest {
protected:
    JitteryTimerTest() : LateTimerTest({20ms, 3ms, 400ms, 0ms, 999ms, 1ms, 600ms}) {}
};

TEST_F(JitteryTimerTest, TicksLandOnWholeSecondsWithoutDriftAndTheTimerSkipsNoSecond) {
    const auto window = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    components.shownStatusItem = window;
    // The period ends a quarter second past a whole second, which the lateness crosses back and forth.
    launchCountingDown(1500s + 250ms);
    struct Draw {
        platform::Clock::TimePoint at;
        std::string title;
    };
    std::vector<Draw> draws;
    const auto drawn = window->appearance.publisher().sink([&](const StatusItemAppearance& appearance) {
        draws.push_back({manual.now(), appearance.title.value_or(StatusItemTitle{}).text});
    });
    draws.clear();

    constexpr int ticks = 900;
    advance(ticks * 1s + 500ms);

    // One draw a second, within the second it stands for, each showing the next second down.
    ASSERT_EQ(draws.size(), static_cast<std::size_t>(ticks));
    for (int second = 1; second <= ticks; ++second) {
        const Draw& draw = draws[second - 1];
        ASSERT_GE(draw.at, startOfTest + second * 1s) << second;
        ASSERT_LT(draw.at, startOfTest + (second + 1) * 1s) << second;
        ASSERT_EQ(draw.title, MenuBarTimerDisplay::format(1500 - second)) << second;
    }
}

// Every timer 20 ms late, as on a busy machine: the page's timelines as much as the refresh.
class SlowTimerTest : public LateTimerTest {
protected:
    SlowTimerTest() : LateTimerTest({20ms}) {}
};

TEST_F(SlowTimerTest, EveryFrameShowsTheSameSecondInTheStripAndTheDial) {
    const auto window = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    components.shownStatusItem = window;
    components.shownPopover = window;
    components.makePopoverContent = [this](const PopoverContentInputs& inputs) {
        return testing::FocusTab{AuthToken{validToken()}, inputs.stores.focusSessionStore, nullptr, mainActor, clock};
    };
    testing::launchSignedIn(components, delegate, mainActor);
    // The page is open from the start.
    const auto host = platform::ui::ViewHost::create(window->rootView(), mainActor, clock);
    std::vector<std::string> frames;
    host->didRender = [&] {
        const platform::ui::Node& tree = host->tree();
        const platform::ui::Node* strip = tree.findIdentifier("tw-status-item");
        ASSERT_NE(strip, nullptr);
        const platform::ui::Node* stripText = strip->find<platform::ui::kind::Text>();
        if (!stripText) return;
        const std::string stripTime = stripText->accessibilityLabel();
        const platform::ui::Node* panel = tree.findIdentifier("tw-popover");
        ASSERT_NE(panel, nullptr);
        const platform::ui::Node* dial = panel->find([&](const platform::ui::Node& node) {
            return node.is<platform::ui::kind::Text>() && node.accessibilityLabel() == stripTime;
        });
        frames.push_back(stripTime + (dial ? "" : " (the dial differs)"));
    };
    host->tree();
    // The period ends 10 ms past a whole second, inside the timers' lateness.
    components.focusClient->sessionQueries.back()->deliver(
        testing::countdownSession(FocusSessionState::focus, 1500s + 10ms));
    mainActor.runUntilIdle();

    auto& selections = *delegate.menuBarController()->stores().appBlockingSelectionStore;
    for (int second = 1; second <= 120; ++second) {
        advance(500ms);
        // A change between ticks runs the refresh again, mid-second.
        if (second % 10 == 0) {
            ASSERT_TRUE(selections.add(app("org.example.App" + std::to_string(second)), "deep"));
            mainActor.runUntilIdle();
        }
        advance(500ms);
    }
    advance(500ms);

    ASSERT_GE(frames.size(), 120u);
    for (const std::string& frame : frames) EXPECT_FALSE(frame.ends_with("(the dial differs)")) << frame;
    EXPECT_EQ(frames.back(), "23:00");
}

}  // namespace
}  // namespace tidewell::app
