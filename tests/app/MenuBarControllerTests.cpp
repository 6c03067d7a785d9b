#include "app/AppDelegate.h"

#include "app/MenuBarTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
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
        {"next second",
         session(FocusSessionState::focus, 0s, 1500s),
         1255s,
         1,
         {std::nullopt, StatusItemTitle{"4:05", StatusItemTitleColor::label}, "Tidewell focus"}},
        {"same text, now a break",
         session(FocusSessionState::breakSession, 0s, 1500s),
         1255s,
         1,
         {std::nullopt, StatusItemTitle{"4:05", StatusItemTitleColor::systemGreen}, "Tidewell break"}},
        {"break over, state unchanged",
         session(FocusSessionState::breakSession, 0s, 1500s),
         1500s,
         1,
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
    mainActor.runUntilIdle();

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

TEST(SecondStartMessageTest, IsTheFirstArgumentElseShow) {
    const char* withURL[] = {"tidewell", "tidewell://auth/callback?token=x", "extra"};
    const char* bare[] = {"tidewell"};
    EXPECT_EQ(secondStartMessage(3, withURL), "tidewell://auth/callback?token=x");
    EXPECT_EQ(secondStartMessage(1, bare), "show");
}

}  // namespace
}  // namespace tidewell::app
