/*
 * A Google Test fixture that starts the real AppDelegate over in-memory components, a manual clock
 * and a main actor, plus helpers that drive it the way the running program would. Tests call
 * launch first, then answer the queries the stores opened (routines, then the focus session), and
 * each helper ends with runUntilIdle so posted tasks have run before anything is checked.
 * QuitGuardTest adds termination and popover wiring, a set of blocking facts, and make to switch
 * one on. Its enforced method takes a snapshot of enforcement state so a test can compare it
 * before and after a refused action.
 */
#pragma once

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
#include "app/MenuBarTesting.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MenuBarWindow.h"
#include "blocking/apps/MacAppBlockingSelectionFile.h"
#include "focus/support/FocusTab.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/foundation/TimeZoneProvider.h"
#include "platform/ui/ViewHost.h"
#include "support/AsyncTesting.h"
#include "support/LateClock.h"

namespace tidewell::app {

// The application started over in-memory parts, on virtual time.
class MenuBarControllerTest : public ::testing::Test {
public:
    // Offsets are measured from testing::startOfTest, the same origin the clock starts at, so
    // at(0s) is the clock's now until something advances it; after advance(2s) the clock reads
    // at(2s).
    static platform::Instant at(platform::Clock::Duration offset) {
        return platform::Instant(testing::startOfTest + offset);
    }
    // Builds a countdown session with blocking on and the fixed id "session"; the default
    // blocklist "deep" is the one launchSignedIn delivers, so the session blocks a known site.
    static FocusSession session(FocusSessionState state, platform::Clock::Duration started,
                                platform::Clock::Duration ends, std::vector<std::string> blocklistIds = {"deep"}) {
        return FocusSession{.id = "session",
                            .state = state,
                            .periodStartTime = at(started),
                            .periodEndTime = at(ends),
                            .blockingEnabled = true,
                            .timerMode = TimerMode::countdown,
                            .blocklistIds = std::move(blocklistIds)};
    }
    // A routine that runs all day on every weekday.
    static ScheduledWebsiteBlockingSession permanentRoutine(std::string id, std::string blocklistId) {
        return ScheduledWebsiteBlockingSession{
            .id = std::move(id),
            .name = "Always",
            .isPermanent = true,
            .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
            .blocklistIds = {std::move(blocklistId)}};
    }
    // Reads the whole file as bytes; a file that cannot be opened leaves the stream failed, and
    // the result is an empty string instead of an exception.
    static std::string readText(const std::filesystem::path& file) {
        std::ifstream stream(file);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }
    // The bundle identifier also serves as the display name; with no path or bookmark and a fixed
    // timestamp, two calls with the same identifier build equal apps.
    static MacBlockedApp app(std::string bundleIdentifier) {
        return MacBlockedApp{.bundleIdentifier = bundleIdentifier,
                             .displayName = bundleIdentifier,
                             .appPath = std::nullopt,
                             .bookmarkData = std::nullopt,
                             .addedAt = at(platform::Clock::Duration::zero())};
    }

protected:
    // The loop runs one posted handler at a time while the restore is pending, and the assertion
    // demands exactly one per turn, so a restore that posts nothing fails the test instead of
    // spinning forever.
    void launch(const platform::InMemoryProcessEnvironment& environment = {}) {
        delegate.applicationDidFinishLaunching(environment);
        mainActor.runUntilIdle();
        // With keychain calls on a thread of their own, the read of the stored token is waited for.
        while (components.keychainCalls && components.auth && components.auth->isRestoring())
            ASSERT_EQ(testing::runOnePosted(mainActor.context()), 1u);
        mainActor.runUntilIdle();
    }
    // Saving under the service and account the store reads lets launch find this token and restore
    // it.
    void storeToken(const std::string& token) {
        ASSERT_TRUE(KeychainAuthTokenStore(components.keychain, "service", "account").save(token));
    }
    // The callback carries the clock's current time, and sign-in checks are pending until
    // acceptEveryToken resolves them; the final drain lets the accepted token reach the stores.
    void signIn(const std::string& token) {
        components.auth->handleCallbackURL(*platform::URL::fromString("tidewell://auth/callback?token=" + token),
                                           platform::Instant(clock.now()));
        components.signInChecks->acceptEveryToken();
        mainActor.runUntilIdle();
    }
    // Only the most recent session query is answered, so queries left over from an earlier token
    // stay pending; at least one query must exist, since back() on an empty vector is undefined.
    void deliverSession(std::optional<FocusSession> value) {
        components.focusClient->sessionQueries.back()->deliver(std::move(value));
        mainActor.runUntilIdle();
    }
    // Answers the latest of each of the four routine queries: blocklists, an empty filter list,
    // the given routines and default settings.
    void deliverRoutines(std::vector<WebsiteBlocklist> blocklists,
                         std::vector<ScheduledWebsiteBlockingSession> routines = {}) {
        auto& backend = *components.routineBackend;
        backend.blocklistQueries.back()->deliver(std::move(blocklists));
        backend.filterQueries.back()->deliver({});
        backend.routineQueries.back()->deliver(std::move(routines));
        backend.settingsQueries.back()->deliver(WebsiteBlockingUserSettings{});
        mainActor.runUntilIdle();
    }
    // Moving the clock can make timers due, and the drain runs whatever they posted.
    void advance(platform::Clock::Duration duration) {
        clock.advance(duration);
        mainActor.runUntilIdle();
    }
    // Signed in, with a session and a blocklist "deep" of one site.
    void launchSignedIn(std::optional<FocusSession> focusSession) {
        storeToken(testing::validToken());
        launch();
        deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}});
        deliverSession(std::move(focusSession));
    }
    // Valid only after a launch that built a controller; start-up stops early under a test runner
    // or preview, and then this dereferences null.
    MenuBarController& controller() { return *delegate.menuBarController(); }
    const StatusItemAppearance& shown() const { return components.statusItem->appearance; }

    // Declaration order is initialization order: components needs the actor and clock, and the
    // delegate needs all four, so these members must stay in this order.
    platform::MainActor mainActor;
    platform::ManualClock clock{testing::startOfTest};
    testing::InMemoryAppComponents components{mainActor, clock};
    TidewellCommandCenter commandCenter;
    AppDelegate delegate{components, commandCenter, mainActor, clock};
};

// The application started with the quit road wired as the program wires it:
// terminating asks the delegate, and counts when allowed.
class QuitGuardTest : public MenuBarControllerTest {
protected:
    // Routes termination through the delegate's answer, counts each allowed termination, and
    // captures the popover's inputs whenever its content is built; popoverInputs stays empty until
    // then, and the tests call requestQuit and the preview through it.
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
        // The applications are chosen after launch, because the selection store belongs to the
        // controller that launch builds, and before the session arrives.
        storeToken(testing::validToken());
        launch();
        deliverBlocklists({});
        chooseApplications();
        deliverSession(std::nullopt);
    }
    // "apps" and "idle" have no sites, so a session over "apps" blocks only through its chosen
    // application.
    void deliverBlocklists(std::vector<ScheduledWebsiteBlockingSession> routines) {
        deliverRoutines({WebsiteBlocklist{.id = "deep", .urls = {"news.example"}}, WebsiteBlocklist{.id = "apps"},
                         WebsiteBlocklist{.id = "idle"}},
                        std::move(routines));
    }
    // add reports success; asserting on it makes a refused selection fail here instead of in a
    // later check.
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

    // Each fact, taken alone, makes blocking active: a 1500-second session over "deep" blocks a
    // site, one over "apps" blocks only its chosen application, and the routine break blocks
    // nothing yet still counts.
    void make(Fact fact) {
        switch (fact) {
            case Fact::nothing:
                break;
            case Fact::site:
                deliverSession(
                    session(FocusSessionState::focus, std::chrono::seconds(0), std::chrono::seconds(1500), {"deep"}));
                break;
            case Fact::application:
                deliverSession(
                    session(FocusSessionState::focus, std::chrono::seconds(0), std::chrono::seconds(1500), {"apps"}));
                break;
            case Fact::routineBreak: {
                // The break pauses the routine, so nothing else blocks; one break an hour is allowed.
                deliverBlocklists({permanentRoutine("always", "deep")});
                const auto& stores = controller().stores();
                // The break is taken against the snapshot the store built from the routines just
                // delivered, so the delivery must come before it.
                ASSERT_TRUE(stores.routineBreakStore->takeBreak(*stores.blockingDataStore->snapshot, std::nullopt,
                                                                at(std::chrono::seconds(0))));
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

    // Incremented by onTerminate, and therefore only when the delegate allowed a termination.
    int terminations = 0;
    std::optional<PopoverContentInputs> popoverInputs;
};

}  // namespace tidewell::app
