/*
 * These tests drive the menu bar controller through AppDelegate and the fixtures, over in-memory
 * components and a manual clock. They cover start-up order, the reaction to sign-in state, the
 * break takeover and its preview, the facts published to the command center, popover toggling, URL
 * sign-in, the quit guard, prompts about unsent changes, clearing local data, issue reports and
 * the timer hot key. Most tests act, drain the main actor, then check what the fakes recorded.
 * Several tests check before a drain on purpose, to show that work happens in a posted task.
 */
#include "app/shell/MenuBarController.h"

#include "app/MenuBarControllerFixture.h"
#include "app/shell/UnsentChanges.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
using testing::startOfTest;
using testing::validToken;

// components.asked records the order in which start-up built each part; the draw count of 1 is
// checked before any drain, so the status item is drawn during launch itself.
TEST_F(MenuBarControllerTest, StartUpBuildsEverythingInOrderAndDrawsBeforeAnyTaskRuns) {
    storeToken(validToken());
    // applicationDidFinishLaunching is called directly instead of through launch, so no posted
    // task has run when the first checks are made.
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

// Each case builds its own actor, clock, components and delegate, so one case's start-up cannot
// leak into the next. The test-runner variable stops start-up even when empty, while the preview
// variable stops it only at "1"; "true" and "0" still start.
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
        // An empty asked list means start-up built no part at all, not merely no controller.
        EXPECT_EQ(parts.asked.empty(), !startsUp) << variable << "=" << value;
    }
}

// The expected counts are cumulative over the steps. The same raw text opens nothing new, a new
// token opens one more routine query and one more session query, and an error stops the routine
// store observing. Signing in again after the error with the token held before it still opens
// again, so an intervening non-signed-in state resets the comparison.
TEST_F(MenuBarControllerTest, SignInReactionFollowsTheStateAndTheTokensRawText) {
    storeToken(validToken("first"));
    launch();
    // Counts journal entries that open the blocklist query, one for each routine subscription the
    // store started.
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

// At at(0s), a break from -60s to 240s is running and covered, while a break ending exactly at 0s
// is not, so the end is exclusive. A focus session or no session clears the takeover. While a
// preview shows, it stays shown whatever the session, and isPreviewing stays true.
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
        // Dismissing after each case stops one case's takeover carrying into the next refresh.
        takeover.dismiss();
    }
}

TEST_F(MenuBarControllerTest, TheCommandCenterLearnsTheFactsOnEveryRefresh) {
    launchSignedIn(std::nullopt);
    auto& selections = *controller().stores().appBlockingSelectionStore;
    // The same bundle identifier is added under an undelivered blocklist id and under "deep"; the
    // count of 2 shows selections are counted per blocklist entry, including ones whose blocklist
    // is unknown.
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
    // The counter is zeroed after subscribing so that only the tick's notice is counted; one
    // notice from a one-second advance, with the value unchanged, shows that each refresh
    // publishes again.
    const auto subscription = commandCenter.isBlockingActive.publisher().sink([&](bool) { ++notices; });
    notices = 0;
    advance(1s);
    EXPECT_EQ(notices, 1);
}

TEST_F(MenuBarControllerTest, AGoneControllerTurnsTicksNoticesAndHandlersIntoNothing) {
    storeToken(validToken());
    // The stores are built by hand and handed to create, so the test holds the only owning pointer
    // and can destroy the controller while the stores, command center and fakes live on.
    AppStores stores{
        .authStore = components.authStore(),
        .focusSessionStore = components.focusSessionStore(),
        .blockingDataStore = components.makeWebsiteBlockingStore(),
        .routineBreakStore = components.makeRoutineBreakStore(),
        .blockingEnforcementStore = std::make_shared<WebsiteBlockingEnforcementStore>(),
        .appBlockingSelectionStore = components.makeAppBlockingSelectionStore(),
        .releasePolicyStore = components.makeReleasePolicyStore(),
        .updateChecker = components.makeUpdateController(),
        .deploymentConnection = components.deploymentConnection(),
    };
    auto gone = MenuBarController::create(stores, components.makeMenuBarParts(), commandCenter, mainActor, clock);
    mainActor.runUntilIdle();
    const auto draws = components.statusItem->drawCount;
    const auto sessionQueries = components.focusClient->sessionQueries.size();
    gone.reset();

    // Every path that reached the controller is exercised after it is gone: auth changes, a clock
    // tick, the show command, the status item, quit and report.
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

// Pressing the status item toggles the popover, while the show command and the "show" message from
// a second start only show it; showCount 2 means the show command presented again while the
// popover was already shown.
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
    // The token is still null straight after open, so the URL is handled in a posted task; of two
    // URLs, only the first starts a sign-in check.
    delegate.open({url(validToken("first")), url(validToken("second"))});
    EXPECT_EQ(components.auth->token(), nullptr);
    mainActor.runUntilIdle();
    ASSERT_NE(components.auth->token(), nullptr);
    EXPECT_EQ(components.auth->token()->rawValue, validToken("first"));
    EXPECT_EQ(components.signInChecks->sessionQueries.size(), 1u) << "the second never reached the store";
    components.signInChecks->acceptEveryToken();

    // A second start that passes a callback URL signs in the same way as opening it.
    delegate.receiveFromSecondStart("tidewell://auth/callback?token=" + validToken("third"));
    mainActor.runUntilIdle();
    components.signInChecks->acceptEveryToken();
    EXPECT_EQ(components.auth->token()->rawValue, validToken("third"));

    // An empty list and an unparsable string both leave the current token alone.
    delegate.open({});
    delegate.receiveFromSecondStart("not a url at all \x01");
    mainActor.runUntilIdle();
    EXPECT_EQ(components.auth->token()->rawValue, validToken("third"));
}

// Every fact is tried against all three roads. Each refusal adds exactly one alert equal to the
// guard's alert, terminates nothing and leaves the enforced state as it was. reset after each fact
// lets the next fact start from nothing blocking.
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
    // The first drain lets the link start its sign-in check, acceptEveryToken resolves that check,
    // and the second drain lets the outcome reach the stores and the guard.
    const auto openLink = [this](const std::string& token) {
        delegate.receiveFromSecondStart("tidewell://auth/callback?token=" + token);
        mainActor.runUntilIdle();
        components.signInChecks->acceptEveryToken();
        mainActor.runUntilIdle();
    };
    const auto mentions = [this](std::string_view text) {
        return std::ranges::any_of(components.logSink->messages(),
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const std::string someoneElse = validToken("someone-else");
    // The payload names the subject "demo" and expires two hours after the start of the test;
    // unlike someoneElse, this token is taken while a site is blocked.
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
    EXPECT_TRUE(mentions("Refused a sign-in: Another account cannot sign in while Tidewell is blocking."));
    // The log names the refusal but never holds the refused token's text.
    EXPECT_FALSE(mentions(someoneElse));

    make(Fact::site);
    const auto alerts = components.recordedAlerts->presented.size();
    openLink(renewed);
    EXPECT_EQ(components.auth->token()->rawValue, renewed);
    EXPECT_TRUE(controller().quitState().isBlocking());

    reset();
    openLink(someoneElse);
    EXPECT_EQ(components.auth->token()->rawValue, someoneElse) << "with nothing blocked any account may sign in";
    // The count was taken after make(Fact::site) and before the renewed link, so neither the
    // renewal nor this sign-in with nothing blocked showed an alert.
    EXPECT_EQ(components.recordedAlerts->presented.size(), alerts);
}

TEST_F(QuitGuardTest, AFloodOfAnotherAccountsLinksWhileBlockingShowsOneAlertAndLogsALineASecond) {
    // The alerts go to a logging presenter bound to a real window, so the window's alert publisher
    // counts what is actually shown and the log records each alert line.
    const auto window = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    components.alerts = std::make_shared<platform::LoggingAlertPresenter>(components.logger(), window);
    int alertsShown = 0;
    const auto shownAlerts = window->alert.publisher().sink([&](const std::optional<platform::Alert>& alert) {
        if (alert) ++alertsShown;
    });
    const auto linesStarting = [this](std::string_view start) {
        return std::ranges::count_if(components.logSink->messages(),
                                     [&](const std::string& line) { return line.starts_with(start); });
    };
    // Each another account's; the deployment accepts their tokens, and only then is the switch refused.
    int opened = 0;
    const auto openLinks = [this, &opened](int count) {
        for (int link = 0; link < count; ++link)
            delegate.receiveFromSecondStart("tidewell://auth/callback?token=" +
                                            validToken("someone-else-" + std::to_string(++opened)));
        mainActor.runUntilIdle();
        components.signInChecks->acceptEveryToken();
        mainActor.runUntilIdle();
    };
    launchWithFacts();
    make(Fact::site);

    // Only two checks start from 500 links, the first and the latest, because newer links replace
    // pending ones; one alert, one alert line and one refusal line come from the whole flood.
    openLinks(500);

    EXPECT_EQ(components.signInChecks->sessionQueries.size(), 2u) << "the first link, then the latest";
    EXPECT_EQ(alertsShown, 1);
    EXPECT_EQ(linesStarting("Alert: Tidewell is protecting an active boundary"), 1);
    EXPECT_EQ(linesStarting("Refused a sign-in: Another account cannot sign in"), 1);
    EXPECT_EQ(components.auth->token()->rawValue, validToken());

    // Dismissed, the next refusal shows again; a second later the log counts what it held back.
    window->dismissAlert();
    advance(1s);
    openLinks(1);
    EXPECT_EQ(alertsShown, 2);
    EXPECT_EQ(linesStarting("Refused a sign-in: Another account cannot sign in while Tidewell is blocking. (2 "
                            "refusals since the last report)"),
              1);
}

// With nothing blocked, each of the three roads terminates at once, one more termination per road,
// and no alert is ever shown.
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

// A routine change and a timer change that the server has not answered, as while the connection is away.
class UnsentChangesQuitTest : public QuitGuardTest {
protected:
    // Leaves a saved routine change pending on the server side.
    void saveRoutineChange() { testing::holdARoutineChange(components, delegate, mainActor); }
    // Holding the focus client's mutations keeps the break request unanswered. The store and token
    // are passed to the coroutine lambda as parameters, so they are copied into its frame;
    // captures would dangle once the temporary lambda is destroyed.
    void startBreak() {
        deliverSession(session(FocusSessionState::idle, 0s, 0s));
        components.focusClient->mutations.hold();
        mainActor.spawn([](std::shared_ptr<FocusSessionStore> store, AuthToken token) -> boost::asio::awaitable<void> {
            co_await store->startBreak(std::move(token), 5);
        }(controller().stores().focusSessionStore, *components.auth->token()));
        mainActor.runUntilIdle();
    }
    long linesLost() const {
        return std::ranges::count_if(components.logSink->messages(), [](const std::string& line) {
            return line.starts_with("Quitting with changes not sent to the server, which are lost: ");
        });
    }
    const std::vector<platform::Alert>& alerts() const { return components.recordedAlerts->presented; }
};

// Only the menu and popover roads can ask. Each shows the prompt with "Keep Running" as the cancel
// button at index 0, and keeping running neither terminates nor ends the pending routine action.
// Adding a held timer change switches the wording to the plural, and "Quit Anyway" terminates and
// logs what was lost.
TEST_F(UnsentChangesQuitTest, AQuitFromTheMenuOrThePageAsksFirstAndNamesWhatWouldBeLost) {
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"the quit command", [this] { commandCenter.quitHandler(); }},
        {"the popover's quit", [this] { popoverInputs->requestQuit(); }},
    };
    launchWithFacts();
    saveRoutineChange();
    for (const auto& [road, quit] : roads) {
        quit();
        mainActor.runUntilIdle();
        ASSERT_FALSE(alerts().empty()) << road;
        EXPECT_EQ(alerts().back().messageText, "Quit and lose your routine change?") << road;
        EXPECT_EQ(alerts().back().informativeText,
                  "Tidewell has not been able to send this change to its server yet. It is sent once the server is "
                  "back, as long as Tidewell keeps running.")
            << road;
        EXPECT_EQ(alerts().back().buttonTitles, (std::vector<std::string>{"Keep Running", "Quit Anyway"})) << road;
        EXPECT_EQ(alerts().back().cancelButton, 0u) << road;
        EXPECT_EQ(terminations, 0) << road;

        components.recordedAlerts->answer(UnsentChanges::keepRunningButton);
        mainActor.runUntilIdle();
        EXPECT_EQ(terminations, 0) << road;
        EXPECT_TRUE(*controller().stores().blockingDataStore->isPerformingRoutineAction) << road << ": still waits";
    }
    EXPECT_EQ(linesLost(), 0);

    startBreak();
    commandCenter.quitHandler();
    EXPECT_EQ(alerts().back().messageText, "Quit and lose your routine change and your timer change?");
    EXPECT_EQ(alerts().back().informativeText,
              "Tidewell has not been able to send these changes to its server yet. They are sent once the server is "
              "back, as long as Tidewell keeps running.");
    components.recordedAlerts->answer(UnsentChanges::quitAnywayButton);
    // The termination is checked without a drain, so answering "Quit Anyway" terminates
    // synchronously.
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(components.logSink->messages().back(),
              "Quitting with changes not sent to the server, which are lost: your routine change and your timer "
              "change");
}

// While anything blocks, the guard refuses even the system's request, with only its own alerts and
// no line about lost changes. With nothing blocked, the system's request cannot ask, so it
// terminates and logs the routine change as lost.
TEST_F(UnsentChangesQuitTest, AQuitThatCannotAskLogsWhatItLosesAndTheGuardStillComesFirst) {
    launchWithFacts();
    saveRoutineChange();
    make(Fact::site);
    // While blocking, every road is refused as before, and nothing is said of the change.
    commandCenter.quitHandler();
    components.application.terminate();
    mainActor.runUntilIdle();
    ASSERT_EQ(alerts().size(), 2u);
    for (const auto& alert : alerts()) EXPECT_EQ(alert, BlockingTerminationGuard::blockedQuitAlert());
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(linesLost(), 0);

    // A signal, or the system's request, cannot ask: it quits, and the log says what was lost.
    reset();
    components.application.terminate();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_EQ(components.logSink->messages().back(),
              "Quitting with changes not sent to the server, which are lost: your routine change");

    // Once the server has answered, nothing waits and nothing asks.
    components.routineBackend->mutations.release();
    mainActor.runUntilIdle();
    commandCenter.quitHandler();
    components.application.terminate();
    EXPECT_EQ(terminations, 3);
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_EQ(linesLost(), 1);
}

// While anything blocks, the handler publishes no refresh, leaves the enforced state alone and
// leaves the file's bytes unchanged; the isSignedIn publisher is used as the refresh counter.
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

// Each case removes the folder and chooses again, so there are always selections to clear. Whether
// the folder exists or has to be recreated, the save writes an empty selection file readable and
// writable by the owner only, in a folder open to the owner only. A plain file where the folder
// belongs makes the save fail and log, yet the in-memory selections are still emptied and one
// refresh still happens.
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

// The form keeps the sign-in URL's scheme, host, port and fragment, drops its path and query, and
// fills in a fixed title and a version description. With 1.4.2 and 87 the description reads
// "Version v1.4.2 (87)" percent-encoded; without entries it uses question marks. A relative base
// or a non-web scheme opens nothing and logs exactly one line.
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
    // Starting the preview two seconds in puts its ten-second period at at(2s) to at(12s).
    advance(2s);
    popoverInputs->requestBreakTakeoverPreview();
    auto& takeover = *controller().breakTakeoverController();
    ASSERT_TRUE(takeover.presentedSession());
    EXPECT_EQ(takeover.presentedSession()->id, "break-takeover-preview");
    EXPECT_EQ(takeover.presentedSession()->state, FocusSessionState::breakSession);
    EXPECT_EQ(takeover.presentedSession()->periodStartTime, at(2s));
    EXPECT_EQ(takeover.presentedSession()->periodEndTime, at(12s));
    const auto calls = components.focusClient->calls.size();

    // The three-second advance triggers a refresh, and the preview survives it.
    advance(3s);
    EXPECT_TRUE(takeover.isPreviewing);
    EXPECT_EQ(takeover.presentedSession()->id, "break-takeover-preview");

    // runSteps runs the coroutine on the actor until it finishes; skipping a preview only
    // dismisses it, making no focus client call.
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
    // clock.advance is called without a drain, yet the real break already shows, so the preview's
    // end and the switch to the break happen during the clock advance itself.
    clock.advance(10s);
    EXPECT_FALSE(takeover.isPreviewing);
    EXPECT_EQ(takeover.presentedSession(), realBreak);
}

// Signed out, the handler makes no call. Signed in, it returns before any call is made, and the
// call, carrying the signed-in token, appears only after the drain.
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

// The hot key is registered at launch even while signed out; its press is ignored until a token
// exists, and then it advances with that token.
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

// Registration is attempted once, but when the desktop refuses it, the handler is not kept.
TEST_F(QuitGuardTest, ARefusedHotKeyLeavesNoHandlerBehind) {
    components.hotKeys->registers = false;
    launch();
    EXPECT_EQ(components.hotKeys->registrations.size(), 1u);
    EXPECT_FALSE(components.hotKeys->handler) << "the desktop refused the key, so nothing listens for it";
}

}  // namespace
}  // namespace tidewell::app
