/*
 * Builds every store the popover reads over in-memory backends, a manual clock starting at launch
 * and a temporary folder, then hosts a view in a ViewHost and drives it. Tests sign in, deliver
 * account data or apply a release policy, build a ContentView over these stores and show it, then
 * find and press controls by their text. Each helper that changes state ends with settle, which
 * runs the main actor until idle and re-renders, so the tree read afterwards is current. Members
 * are built in declaration order, so each store comes after the actor, clock, folder and logger it
 * takes.
 */
#pragma once

#include "account/AuthStore.h"
#include "account/KeychainAuthTokenStore.h"
#include "account/MacReleasePolicyStore.h"
#include "account/support/TestTokens.h"
#include "app/popover/ContentView.h"
#include "focus/support/InMemoryFocusSessionClient.h"
#include "platform/appkit/PagePasteboard.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/ui/ViewHost.h"
#include "routines/support/InMemoryWebsiteBlockingBackend.h"
#include "support/AsyncTesting.h"
#include "support/TemporaryFolder.h"
#include "support/ViewButtons.h"

#include "support/platform/appkit/InMemoryOpenPanel.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/foundation/InMemoryUserDefaults.h"
#include "support/platform/logging/MemoryLogSink.h"
#include "support/platform/security/InMemoryKeychain.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::testing {

using namespace std::chrono_literals;

// Counts the checks it is asked for.
struct RecordingUpdateChecker final : UpdateChecking {
    // Only counts; no check is run, so tests read checks to see how often one was asked for.
    void checkForUpdates() override { ++checks; }
    int checks = 0;
};

// A login-item service that is always enabled and counts status reads.
struct EnabledLoginItem final : app::LaunchAtLoginServicing {
    // Holds a reference to a counter its owner keeps alive; the fixture's loginItemReads is
    // declared before the controller that owns this service.
    explicit EnabledLoginItem(int& reads) : reads_(reads) {}
    int status() const override {
        // The count goes through the reference, so this const method can still change it.
        ++reads_;
        return static_cast<int>(app::LaunchAtLoginStatus::enabled);
    }
    // Registering and unregistering always succeed.
    std::expected<void, std::string> registerLoginItem() override { return {}; }
    std::expected<void, std::string> unregisterLoginItem() override { return {}; }
    void openSystemSettings() override {}

private:
    int& reads_;
};

struct AppliedDefault final : app::LaunchAtLoginPreferences {
    // Always reports the default as applied; marking it does nothing.
    bool hasAppliedDefault() const override { return true; }
    void markDefaultApplied() override {}
};

// Every store the popover observes, in memory, on a manual clock, with a real
// selections file in a temporary folder; and a view host for the popover.
class PopoverFixture : public ::testing::Test {
protected:
    PopoverFixture() {
        // Installed applications are looked for in the temporary folder only.
        environment.set("XDG_DATA_HOME", (folder / "home").string());
        environment.set("XDG_DATA_DIRS", (folder / "share").string());
    }

    // The manual clock and the selection store start at this instant, and tokens expire a day
    // after it; sys_days counts in UTC.
    static constexpr auto launch = std::chrono::sys_days{std::chrono::March / 2 / 2026} + 9h;

    // value() throws when the text does not parse, so a malformed test URL fails the test at once.
    static platform::URL url(std::string_view text) { return platform::URL::fromString(text).value(); }
    // Seconds since the epoch as a double, for the token's exp claim.
    static double epochSeconds(std::chrono::system_clock::time_point instant) {
        return std::chrono::duration<double>(instant.time_since_epoch()).count();
    }

    // A token valid for a day; its payload names the subject and the e-mail when given.
    std::string tokenText(std::optional<std::string> subject = "user_1",
                          std::optional<std::string> email = "ada@example.com") const {
        // exp comes first with no leading comma, and each later claim starts with one, so the
        // braces always wrap a JSON object. A nullopt leaves that claim out; for example,
        // tokenText(std::nullopt, std::nullopt) carries exp alone.
        std::string claims = fmt::format(R"("exp":{})", epochSeconds(launch + 24h));
        if (subject) claims += fmt::format(R"(,"sub":"{}")", *subject);
        if (email) claims += fmt::format(R"(,"email":"{}")", *email);
        return jwt("{" + claims + "}");
    }

    void signIn(const std::string& token) {
        // Hands the store a callback URL carrying the token, at the current virtual time.
        authStore->handleCallbackURL(url("tidewell://auth/callback?token=" + token), clock.now());
        // The deployment is told to accept tokens only after the callback is handled; settle then
        // runs whatever both queued and renders the result.
        signInChecks->acceptEveryToken();
        settle();
    }
    void signIn() { signIn(tokenText()); }

    // Account data as the routine store's queries deliver it.
    void loadAccount(std::vector<WebsiteBlocklist> blocklists, std::vector<ScheduledWebsiteBlockingSession> routines,
                     bool setupComplete = true) {
        // Needs a signed-in store: token() is dereferenced without a check.
        routineStore->start(*authStore->token(), true);
        // A loading card on screen provisions the account, which opens the queries anew.
        settle();
        // back() answers the newest query of each kind, the ones reopened during the settle above;
        // each list must hold one by now.
        routineBackend->blocklistQueries.back()->deliver(std::move(blocklists));
        // Always a single filter, whatever the test passes.
        routineBackend->filterQueries.back()->deliver({WebsiteFilter{.id = "social", .name = "Social"}});
        routineBackend->routineQueries.back()->deliver(std::move(routines));
        // With setupComplete false, onboarding stays unfinished.
        routineBackend->settingsQueries.back()->deliver(
            WebsiteBlockingUserSettings{.timezone = "UTC", .hasCompletedOnboarding = setupComplete});
        settle();
    }

    // A scheduled routine over the blocklist, which onboarding targets.
    static ScheduledWebsiteBlockingSession routineOver(std::string blocklistId) {
        // The id is the blocklist id prefixed with routine-, so each blocklist yields a distinct
        // routine; it runs from hour 9 to hour 17 on Mondays.
        return {.id = "routine-" + blocklistId,
                .name = "Workday Routine",
                .activated = true,
                .startTimeHour = 9,
                .endTimeHour = 17,
                .repeatOn = {WebsiteBlockingWeekday::monday},
                .blocklistIds = {std::move(blocklistId)}};
    }

    MacBlockedApp app(const std::string& id, const std::string& name) const {
        // The entry path is built from the id; there is no bookmark data, and the added-at instant
        // is fixed rather than taken from the clock.
        return {.bundleIdentifier = id,
                .displayName = name,
                .appPath = "/usr/share/applications/" + id + ".desktop",
                .bookmarkData = std::nullopt,
                .addedAt = platform::Instant(std::chrono::duration<double>(1'700'000'000))};
    }

    void setUpdateState(MacUpdateState state, std::string latestBuild = "50") {
        // Only the minimum build varies with the state: required gives 46, above the store's
        // current build 45, and anything else gives 40. For current, the policy is applied and
        // then cleared with an empty optional, so the store ends with no policy. For example,
        // setUpdateState(MacUpdateState::available, "51") applies latest build 51 with minimum 40.
        releasePolicyStore->apply(std::optional<MacReleasePolicy>(
            MacReleasePolicy{.latestVersion = "2.0",
                             .latestBuild = std::move(latestBuild),
                             .bytes = "1048576",
                             .archiveSignature = "c2lnbmF0dXJl",
                             .minimumSupportedBuild = state == MacUpdateState::required ? "46" : "40",
                             .updateMessage = "Tidewell 2.0 is ready."}));
        if (state == MacUpdateState::current) releasePolicyStore->apply(std::optional<MacReleasePolicy>{});
        settle();
    }

    app::ContentView contentView(app::PopoverState initialState = {}) {
        // Wires every fixture store into the view; closes and quits are counted, and the break
        // takeover preview does nothing.
        return app::ContentView{
            .inputs = {.stores = {.authStore = authStore,
                                  .focusSessionStore = focusSessionStore,
                                  .blockingDataStore = routineStore,
                                  .routineBreakStore = routineBreakStore,
                                  .blockingEnforcementStore = websiteEnforcement,
                                  .appBlockingSelectionStore = selectionStore,
                                  .releasePolicyStore = releasePolicyStore,
                                  .updateChecker = updateChecker,
                                  .deploymentConnection = deploymentConnection},
                       .appBlockingEnforcementStore = appEnforcement,
                       .launchAtLoginController = launchAtLoginController,
                       .requestClose = [this] { ++closes; },
                       .requestQuit = [this] { ++quits; },
                       .requestBreakTakeoverPreview = [] {}},
            .initialState = std::move(initialState),
            .services = services,
        };
    }

    // Shows the view; its first render runs its appear hooks and tasks, and
    // what they changed is rendered at once.
    const platform::ui::Node& show(platform::ui::View view) {
        // Replaces any host shown before.
        host = platform::ui::ViewHost::create(std::move(view), mainActor, clock);
        host->tree();
        settle();
        return host->tree();
    }

    void settle() {
        // Works before show: without a host it only runs the main actor.
        mainActor.runUntilIdle();
        if (host) host->tree();
    }

    // Lets an app selection screen's background scan of installed
    // applications post its result.
    void finishScan() {
        // Each pass runs exactly one posted handler, asserting that one was there, then
        // re-renders. ASSERT_EQ returns from this function on failure, which ends the loop;
        // otherwise the loop ends once the loading text is gone.
        settle();
        while (shows("Loading apps")) {
            ASSERT_EQ(runOnePosted(mainActor.context()), 1u);
            settle();
        }
    }

    // Needs show first, because host is null until then.
    const platform::ui::Node& tree() { return host->tree(); }
    bool shows(std::string_view text) { return tree().findText(text) != nullptr; }
    // What a screen reader announces as a status: the first view marked as one.
    const platform::ui::Node* status() {
        // Searches in find's order and matches a node when any of its AccessibilityTraits
        // modifiers lists isStatus; returns nullptr when none does.
        return tree().find([](const platform::ui::Node& node) {
            return std::ranges::any_of(node.modifiersOf<platform::ui::AccessibilityTraits>(), [](const auto* traits) {
                return std::ranges::find(traits->traits, platform::ui::AccessibilityTrait::isStatus) !=
                       traits->traits.end();
            });
        });
    }
    const platform::ui::Node* button(std::string_view text) { return findButton(tree(), text); }
    // Presses it as a person would; false when it refused.
    bool press(std::string_view text) {
        const auto* found = button(text);
        // A missing button records a failure but lets the test go on.
        EXPECT_NE(found, nullptr) << "no button " << text;
        if (!found) return false;
        // host->press gives false when the control refused; the tree is settled either way before
        // returning.
        const bool pressed = host->press(*found);
        settle();
        return pressed;
    }

    platform::MainActor mainActor;
    platform::ManualClock clock{launch};
    TemporaryFolder folder;
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    platform::Logger logger{"tests", "popover", log};
    platform::InMemoryProcessEnvironment environment;
    platform::InfoDictionary info{
        {{"CFBundleShortVersionString", std::string("1.4.0")}, {"CFBundleVersion", std::string("45")}}};
    // Every page opened by the sign-in store and by the popover's services, as absolute strings,
    // in order.
    std::vector<std::string> opened;
    // What tells the sign-in store that each page could not be opened.
    std::vector<std::function<void()>> openFailures;
    // A test serving the popover hands its copies to the page that pressed.
    std::shared_ptr<platform::PagePasteboard> pasteboard = std::make_shared<platform::PagePasteboard>(logger);

    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    // The deployment's answers about a callback's token.
    std::shared_ptr<InMemoryFocusSessionClient> signInChecks = std::make_shared<InMemoryFocusSessionClient>(mainActor);
    // The token store keeps its token in the in-memory keychain under this service and account.
    std::shared_ptr<AuthStore> authStore = AuthStore::create(
        url("https://tidewell.app/desktop-auth"),
        std::make_unique<KeychainAuthTokenStore>(keychain, "com.tidewellworks.macos.auth", "clerk-session-token"),
        signInChecks, clock.now(), std::nullopt, AuthStore::sharedSignInPendingResetDelayNanoseconds,
        [this](const platform::URL& page, std::function<void()> failed) {
            // Records the page instead of opening it; the saved failure callback lets a test
            // report that the open failed.
            opened.push_back(page.absoluteString());
            openFailures.push_back(std::move(failed));
        },
        clock, logger);
    std::shared_ptr<InMemoryFocusSessionClient> focusClient = std::make_shared<InMemoryFocusSessionClient>(mainActor);
    std::shared_ptr<FocusSessionStore> focusSessionStore = FocusSessionStore::create(focusClient, 2s, mainActor, clock);
    std::shared_ptr<InMemoryWebsiteBlockingBackend> routineBackend =
        std::make_shared<InMemoryWebsiteBlockingBackend>(mainActor);
    // Backed by the in-memory backend, whose per-kind query lists loadAccount answers.
    std::shared_ptr<WebsiteBlockingStore> routineStore =
        WebsiteBlockingStore::create(routineBackend, nullptr, nullptr, logger, mainActor);
    std::shared_ptr<MacRoutineBreakStore> routineBreakStore =
        std::make_shared<MacRoutineBreakStore>(std::make_shared<platform::InMemoryUserDefaults>(), clock, logger);
    std::shared_ptr<WebsiteBlockingEnforcementStore> websiteEnforcement =
        std::make_shared<WebsiteBlockingEnforcementStore>();
    std::shared_ptr<AppBlockingEnforcementStore> appEnforcement = std::make_shared<AppBlockingEnforcementStore>();
    std::filesystem::path selectionsFile = folder / "Tidewell" / "MacAppBlockingSelections.json";
    // Saved to a real file under the temporary folder, and it starts at launch.
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore =
        std::make_shared<MacAppBlockingSelectionStore>(selectionsFile, launch, logger);
    // Current build 45 matches CFBundleVersion in info, so setUpdateState's 46 and 40 fall on
    // either side of it.
    std::shared_ptr<MacReleasePolicyStore> releasePolicyStore =
        std::make_shared<MacReleasePolicyStore>(nullptr, "45", [] { return true; });
    int loginItemReads = 0;
    // Takes the login item, which counts into loginItemReads, and a default that is already
    // applied.
    std::shared_ptr<app::LaunchAtLoginController> launchAtLoginController =
        std::make_shared<app::LaunchAtLoginController>(std::make_unique<EnabledLoginItem>(loginItemReads),
                                                       std::make_unique<AppliedDefault>());
    std::shared_ptr<RecordingUpdateChecker> updateChecker = std::make_shared<RecordingUpdateChecker>();
    std::shared_ptr<DeploymentConnection> deploymentConnection = std::make_shared<DeploymentConnection>();
    // Pages opened through the services go to the same opened list as the sign-in store's.
    std::shared_ptr<const app::PopoverServices> services =
        std::make_shared<const app::PopoverServices>(app::PopoverServices{
            std::make_shared<const AppSelectionServices>(AppSelectionServices{
                mainActor, clock, environment, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
            info, [this](const platform::URL& page) { opened.push_back(page.absoluteString()); },
            std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
                pasteboard, url("https://tidewell.app/desktop-auth"),
                [this](const platform::URL& page) { opened.push_back(page.absoluteString()); }, logger})});
    int closes = 0;
    int quits = 0;
    // Null until show.
    std::shared_ptr<platform::ui::ViewHost> host;
};

}  // namespace tidewell::testing
