/*
 * Tests drive the popover's content view through the shared popover fixture. Each test arranges
 * account, update, focus-session, enforcement and selection state on the fixture's stores, shows
 * contentView with a PopoverState, settles, and then reads the rendered node tree. The fixture
 * subclass adds a ready-account helper and a size reader, and screenOf names the gate's screen by
 * texts that only that screen renders. Table-driven tests reset the stores before each case,
 * because the stores outlive a single case. The remaining tests walk multi-step flows
 * (provisioning retries, onboarding, previews, scene-phase changes, the break sheet) and check the
 * screen after each press or settle.
 */
#include "app/popover/OnboardingMarker.h"
#include "app/support/PopoverFixture.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;
using platform::ui::Node;
using FocusState = FocusSessionStore::State;

// Builds a session with blocking on and only the deep-work blocklist, so the cases that use it
// differ only in state and period bounds.
FocusSession sessionIn(FocusSessionState state, std::optional<platform::Instant> start,
                       std::optional<platform::Instant> end) {
    return {.id = "session-1",
            .state = state,
            .periodStartTime = start,
            .periodEndTime = end,
            .blockingEnabled = true,
            .timerMode = TimerMode::countdown,
            .blocklistIds = {"deep-work"}};
}

class ContentViewTest : public testing::PopoverFixture {
protected:
    // Wraps the fixture clock's reading in the Instant type that session periods and breaks take.
    platform::Instant now() const { return platform::Instant(clock.now()); }

    // A signed-in account whose setup is done and whose Deep Work and routine
    // blocklists have applications, so that the tabs show.
    void readyAccount() {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday")});
        // The app goes under the routine's blocklist rather than deep-work, so the loaded routine
        // target has an app and the desktop-apps screen is passed.
        ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        // Lets the store changes settle before the caller shows or reads the view.
        settle();
    }

    PopoverSize shownSize() {
        // The test relies on the shown tree holding a node whose Frame sets both width and height,
        // and reads the size from the node found first.
        const Node* framed = tree().find([](const Node& node) {
            const auto* frame = node.modifier<platform::ui::Frame>();
            return frame && frame->width && frame->height;
        });
        const auto* frame = framed->modifier<platform::ui::Frame>();
        return {*frame->width, *frame->height};
    }
};

TEST_F(ContentViewTest, ThePopoverTakesTheSizeOfItsScreen) {
    // Start two minutes back and end 23 minutes ahead put now inside the period, which makes a
    // running session for the cases below.
    const auto start = now() - std::chrono::seconds(120);
    const auto end = now() + std::chrono::seconds(1380);
    struct Case {
        std::string name;
        std::function<void()> arrange;
        PopoverState state;
        PopoverSize size;
    };
    // A detail screen opened from the focus source, used to show that a detail screen over a tab
    // takes the full 560 by 780 size.
    const auto appSelection = PopoverDetailScreen{PopoverDetailScreen::AppSelection{{AppSelectionSource::Focus{}}}};
    // The widths are 540 for the signed-out and update-required screens and 560 otherwise. Heights
    // depend on the screen and, on the focus tab, on the session: a running focus or break expects
    // 782, while a period whose end equals now expects 662, like an idle store.
    const Case cases[] = {
        {"signed out", [] {}, {}, {540, 340}},
        {"update required while signed out", [&] { setUpdateState(MacUpdateState::required); }, {}, {540, 440}},
        {"failed sign-in",
         [&] { authStore->handleCallbackURL(url("tidewell://auth/callback"), clock.now()); },
         {},
         {540, 340}},
        {"setup loading, settings tab", [&] { signIn(); }, {.selectedTab = PopoverTab::settings}, {560, 780}},
        {"update required while signed in",
         [&] {
             readyAccount();
             setUpdateState(MacUpdateState::required);
         },
         {},
         {540, 440}},
        {"onboarding completion", [&] { readyAccount(); }, {.isOnboardingCompletionVisible = true}, {560, 780}},
        {"preview completion", [&] { readyAccount(); }, {.isOnboardingPreviewCompletionVisible = true}, {560, 780}},
        {"onboarding preview",
         [&] { readyAccount(); },
         {.onboardingPreviewMode = MacAccountOnboardingMode::full},
         {560, 780}},
        {"desktop apps still to choose",
         [&] {
             readyAccount();
             ASSERT_TRUE(selectionStore->clearAll());
         },
         {},
         {560, 780}},
        {"detail screen over the routines tab",
         [&] { readyAccount(); },
         {.detailScreen = appSelection, .selectedTab = PopoverTab::routines},
         {560, 780}},
        {"focus tab, store idle", [&] { readyAccount(); }, {}, {560, 662}},
        {"focus tab, no session yet",
         [&] {
             readyAccount();
             // A loaded store with no session expects the same 662 height as the idle store.
             focusSessionStore->state = FocusState::loaded(std::nullopt);
         },
         {},
         {560, 662}},
        {"focus tab, break offered",
         [&] {
             readyAccount();
             // A break state with no period is the offered break, which expects 542, shorter than
             // the running break below.
             focusSessionStore->state =
                 FocusState::loaded(sessionIn(FocusSessionState::breakSession, std::nullopt, std::nullopt));
         },
         {},
         {560, 542}},
        {"focus tab, focus running",
         [&] {
             readyAccount();
             focusSessionStore->state = FocusState::loaded(sessionIn(FocusSessionState::focus, start, end));
         },
         {},
         {560, 782}},
        {"focus tab, break running",
         [&] {
             readyAccount();
             focusSessionStore->state = FocusState::loaded(sessionIn(FocusSessionState::breakSession, start, end));
         },
         {},
         {560, 782}},
        {"focus tab, idle session",
         [&] {
             readyAccount();
             focusSessionStore->state =
                 FocusState::loaded(sessionIn(FocusSessionState::idle, std::nullopt, std::nullopt));
         },
         {},
         {560, 822}},
        {"focus tab, period over, waiting",
         [&] {
             readyAccount();
             // The end equals now, so the period counts as over, and the height falls back to 662
             // instead of the running 782.
             focusSessionStore->state = FocusState::loaded(sessionIn(FocusSessionState::focus, start, now()));
         },
         {},
         {560, 662}},
        {"routines tab", [&] { readyAccount(); }, {.selectedTab = PopoverTab::routines}, {560, 840}},
        {"settings tab, debug panel open",
         [&] { readyAccount(); },
         {.isAdminPanelExpanded = true, .selectedTab = PopoverTab::settings},
         {560, 822}},
        {"settings tab, debug panel closed",
         [&] { readyAccount(); },
         {.selectedTab = PopoverTab::settings},
         {560, 762}},
    };
    // Each case starts signed out, with routines reset, an idle focus store, a current update
    // state and no selections, so no case inherits the previous one's state.
    for (const auto& [name, arrange, state, size] : cases) {
        SCOPED_TRACE(name);
        authStore->signOut();
        routineStore->reset();
        focusSessionStore->state = FocusState::idle();
        setUpdateState(MacUpdateState::current);
        ASSERT_TRUE(selectionStore->clearAll());
        arrange();
        show(contentView(state));
        EXPECT_EQ(shownSize(), size);
        // The first node carrying animation modifiers must hold exactly two, each easeInOut over
        // 0.18 seconds, on every screen in the table.
        const auto animations =
            tree()
                .find([](const Node& node) { return !node.modifiersOf<platform::ui::AnimationModifier>().empty(); })
                ->modifiersOf<platform::ui::AnimationModifier>();
        ASSERT_EQ(animations.size(), 2u);
        for (const auto* animation : animations)
            EXPECT_EQ(animation->animation, platform::ui::Animation::easeInOut(0.18));
    }
}

}  // namespace
}  // namespace tidewell::app

namespace tidewell::app {
namespace {

TEST_F(ContentViewTest, OnlyWhatIsEnforcedNowCountsAsBlocking) {
    signIn();
    loadAccount({{.id = "workday"}}, {routineOver("workday")});
    // The view is made once, before the loop, and is read after each arrange, so the test expects
    // isBlockingActive to reflect store state at call time.
    const auto view = contentView();
    const struct {
        std::string name;
        std::function<void()> arrange;
        bool blocking;
    } cases[] = {
        {"apps chosen, nothing enforced", [&] { ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "workday")); },
         false},
        {"a blocked domain", [&] { websiteEnforcement->setState({.blockedDomains = {"news.example"}}); }, true},
        {"a blocked app",
         [&] { appEnforcement->setState({.activeBlocklistIds = {"workday"}, .blockedApps = {app("steam", "Steam")}}); },
         true},
        {"a routine break running",
         [&] { ASSERT_TRUE(routineBreakStore->takeBreak(*routineStore->snapshot, std::nullopt, now())); }, true},
        {"a routine break over but not yet ended", [&] { clock.advance(MacRoutineBreakStore::breakDuration); }, false},
    };
    // Only enforcement is cleared per case. Selections and breaks carry over, so the last case
    // sees the break taken in the fourth after the clock moves by breakDuration.
    for (const auto& [name, arrange, blocking] : cases) {
        websiteEnforcement->setState({});
        appEnforcement->setState({});
        arrange();
        EXPECT_EQ(view.isBlockingActive(), blocking) << name;
    }
    EXPECT_TRUE(routineBreakStore->activeBreak().has_value()) << "the last case's break is still recorded";
}

TEST_F(ContentViewTest, DesktopAppsAreNeededOnlyWhenNoLoadedTargetHasAnApp) {
    signIn();
    const auto view = contentView();
    // The onboarding blocklist id derived from the signed-in token. Apps stored under it do not
    // count for any routine target.
    const std::string key = onboardingSelectionBlocklistID(*authStore->token());
    EXPECT_FALSE(view.needsDesktopAppSelection()) << "blocklists not loaded";

    loadAccount({{.id = "workday"}, {.id = "evening"}}, {});
    EXPECT_FALSE(view.needsDesktopAppSelection()) << "no routine blocklist";

    // Two routine targets are loaded. The app added next sits only under the onboarding key, so
    // both targets still lack one.
    loadAccount({{.id = "workday"}, {.id = "evening"}}, {routineOver("workday"), routineOver("evening")});
    ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), key));
    EXPECT_TRUE(view.needsDesktopAppSelection()) << "apps only under the onboarding key";

    ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "evening"));
    // One target out of two having an app is enough to clear the need.
    EXPECT_FALSE(view.needsDesktopAppSelection()) << "one of two targets has an app";
}

// Which screen the gate shows, by a text only that screen has.
std::string screenOf(const Node& tree) {
    // Each pair maps a text to a screen name, and the table order sets the order of names in the
    // result.
    const std::pair<std::string, std::string> screens[] = {
        {"Update required", "update required"},
        {"Sign in with your existing Tidewell account.", "sign-in"},
        {"Back to Settings", "preview completion"},
        {"Go to Focus", "onboarding completion"},
        {"Preparing your setup", "loading"},
        {"Finish setup on the web", "web onboarding"},
        {"Set up this Mac", "desktop apps"},
        {"Protect your time", "full onboarding"},
        {"Choose apps Tidewell blocks while you are in a deep work session.", "app selection"},
        {"Settings", "tabs"},
    };
    std::string shown;
    for (const auto& [text, screen] : screens)
        if (tree.findText(text)) shown += (shown.empty() ? "" : " + ") + screen;
    return shown;
}

TEST_F(ContentViewTest, TheGatePicksTheFirstScreenThatApplies) {
    const auto appSelection = PopoverDetailScreen{PopoverDetailScreen::AppSelection{{AppSelectionSource::Focus{}}}};
    struct Case {
        std::string name;
        std::function<void()> arrange;
        PopoverState state;
        std::string screen;
    };
    // The cases pair conditions so that the expected screen is the higher one: update required
    // over sign-in and onboarding, preview completion over a preview, a preview or completion over
    // loading, and loading over a requested detail screen.
    const Case cases[] = {
        {"signed out", [] {}, {}, "sign-in"},
        {"update required over sign-in", [&] { setUpdateState(MacUpdateState::required); }, {}, "update required"},
        {"update required over onboarding",
         [&] {
             signIn();
             // The trailing false loads the account with setup not done, which the "setup needed"
             // case shows as web onboarding.
             loadAccount({{.id = "workday"}}, {routineOver("workday")}, false);
             setUpdateState(MacUpdateState::required);
         },
         {.isOnboardingCompletionVisible = true},
         "update required"},
        {"preview completion over a preview",
         [&] { signIn(); },
         {.onboardingPreviewMode = MacAccountOnboardingMode::full, .isOnboardingPreviewCompletionVisible = true},
         "preview completion"},
        {"a preview over loading",
         [&] { signIn(); },
         {.onboardingPreviewMode = MacAccountOnboardingMode::full},
         "full onboarding"},
        {"completion over loading",
         [&] { signIn(); },
         {.isOnboardingCompletionVisible = true},
         "onboarding completion"},
        {"setup unknown", [&] { signIn(); }, {.detailScreen = appSelection}, "loading"},
        {"setup needed but blocklists not loaded",
         [&] {
             signIn();
             // Loading is started without delivering blocklists, so either setup state still shows
             // the loading card.
             routineStore->start(*authStore->token(), true);
             routineStore->accountSetupState = MacAccountSetupState::needsFullOnboarding;
         },
         {},
         "loading"},
        {"setup done but blocklists not loaded",
         [&] {
             signIn();
             routineStore->start(*authStore->token(), true);
             routineStore->accountSetupState = MacAccountSetupState::complete;
         },
         {},
         "loading"},
        {"setup needed",
         [&] {
             signIn();
             loadAccount({{.id = "workday"}}, {routineOver("workday")}, false);
         },
         {.detailScreen = appSelection},
         "web onboarding"},
        {"no app for any target",
         [&] {
             signIn();
             loadAccount({{.id = "workday"}}, {routineOver("workday")});
         },
         {.detailScreen = appSelection},
         "desktop apps"},
        {"no target at all",
         [&] {
             signIn();
             // No routines means no target, so no apps are needed and the tabs show directly.
             loadAccount({{.id = "workday"}}, {});
         },
         {},
         "tabs"},
        {"a detail screen", [&] { readyAccount(); }, {.detailScreen = appSelection}, "app selection"},
        {"ready", [&] { readyAccount(); }, {}, "tabs"},
    };
    for (const auto& [name, arrange, state, screen] : cases) {
        authStore->signOut();
        routineStore->reset();
        setUpdateState(MacUpdateState::current);
        ASSERT_TRUE(selectionStore->clearAll());
        arrange();
        show(contentView(state));
        EXPECT_EQ(screenOf(tree()), screen) << name;
    }
}

TEST_F(ContentViewTest, TheUpdateRequiredHeaderShowsTheAccountAndTheVersion) {
    setUpdateState(MacUpdateState::required);
    show(contentView());
    // The version text shows while signed out, without the account line.
    EXPECT_TRUE(shows("v1.4.0 (45)"));
    EXPECT_FALSE(shows("Signed in"));

    // A token without an email shows "Signed in"; a later token with an email shows the email
    // instead.
    signIn(tokenText("user_1", std::nullopt));
    EXPECT_TRUE(shows("Signed in"));
    signIn(tokenText("user_1", "ada@example.com"));
    EXPECT_TRUE(shows("ada@example.com"));
    EXPECT_EQ(screenOf(tree()), "update required");

    setUpdateState(MacUpdateState::current);
    EXPECT_FALSE(shows("ada@example.com")) << "no other screen has the header";
}

TEST_F(ContentViewTest, ProvisioningRunsWhileTheLoadingCardShowsAndAgainWhenItIsShownAnew) {
    // Collects the token of each provisioning write in the order the backend received them.
    const auto provisionings = [&] {
        std::vector<std::string> tokens;
        for (const auto& write : routineBackend->writes)
            if (write.name == "user_settings:ensureOnboardingProvisioned") tokens.push_back(write.tokenRawValue);
        return tokens;
    };
    const std::string first = tokenText("user_1");
    signIn(first);
    // Only the next provisioning write fails, and the card is expected to stay up afterwards.
    routineBackend->mutations.failNext("user_settings:ensureOnboardingProvisioned",
                                       std::make_exception_ptr(std::runtime_error("backend down")));
    show(contentView());
    EXPECT_EQ(provisionings(), std::vector<std::string>{first});
    EXPECT_EQ(screenOf(tree()), "loading") << "a failed provisioning leaves the card up";
    settle();
    EXPECT_EQ(provisionings().size(), 1u) << "no retry by itself";

    // Going inactive and then active while the card is still shown provisions once more with the
    // same token.
    host->setScenePhase(platform::ui::ScenePhase::inactive);
    settle();
    host->setScenePhase(platform::ui::ScenePhase::active);
    settle();
    EXPECT_EQ(provisionings(), (std::vector<std::string>{first, first}));

    const std::string second = tokenText("user_2");
    // Signing in as another user provisions right away for the new token, with no scene change
    // needed.
    signIn(second);
    EXPECT_EQ(provisionings(), (std::vector<std::string>{first, first, second}));

    // Once the account loads, the card leaves and the count stays at three.
    loadAccount({{.id = "workday"}}, {routineOver("workday")});
    EXPECT_EQ(screenOf(tree()), "desktop apps");
    EXPECT_EQ(provisionings().size(), 3u);
}

TEST_F(ContentViewTest, ANewAccountWalksFromWebOnboardingThroughItsAppsToTheFocusTab) {
    signIn();
    // Setup is not done, so web onboarding shows, and showing it opens the onboarding page once.
    loadAccount({{.id = "workday"}, {.id = "evening"}}, {routineOver("workday"), routineOver("evening")}, false);
    show(contentView({.selectedTab = PopoverTab::settings}));
    EXPECT_EQ(screenOf(tree()), "web onboarding");
    EXPECT_EQ(opened, std::vector<std::string>{"https://tidewell.app/onboarding"});

    loadAccount({{.id = "workday"}, {.id = "evening"}}, {routineOver("workday"), routineOver("evening")});
    EXPECT_EQ(screenOf(tree()), "desktop apps");
    const std::string key = onboardingSelectionBlocklistID(*authStore->token());
    // The app is chosen under the onboarding key, which no routine target reads.
    ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), key));
    settle();
    // Pressing copies the onboarding choice to every routine target, so both workday and evening
    // then hold one app.
    EXPECT_TRUE(press("Set up this Mac"));
    EXPECT_EQ(screenOf(tree()), "onboarding completion");
    EXPECT_EQ(selectionStore->apps("workday").size(), 1u);
    EXPECT_EQ(selectionStore->apps("evening").size(), 1u);

    EXPECT_TRUE(press("Go to Focus"));
    EXPECT_EQ(screenOf(tree()), "tabs");
    // The settings tab was asked for at show, yet Go to Focus lands on the focus tab, whose size
    // is 662.
    EXPECT_EQ(shownSize(), (PopoverSize{560, 662})) << "on the focus tab";
}

TEST_F(ContentViewTest, AFailedCopyKeepsTheOnboardingAndTheChosenApps) {
    signIn();
    loadAccount({{.id = "workday"}}, {routineOver("workday")});
    show(contentView());
    const std::string key = onboardingSelectionBlocklistID(*authStore->token());
    ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), key));
    settle();
    // Replacing the selections directory with a plain file makes saving the copied selections
    // fail.
    std::filesystem::remove_all(selectionsFile.parent_path());
    std::ofstream(selectionsFile.parent_path()) << "in the way";

    press("Set up this Mac");

    // After the failure the desktop-apps screen stays, the onboarding choice is kept, and the
    // error is set on the routine store.
    EXPECT_EQ(screenOf(tree()), "desktop apps");
    EXPECT_EQ(selectionStore->apps(key).size(), 1u);
    EXPECT_EQ(*routineStore->onboardingError, std::string(onboardingSelectionsSaveFailedMessage));
    EXPECT_FALSE(shows(onboardingSelectionsSaveFailedMessage)) << "recorded, not shown";
}

TEST_F(ContentViewTest, APreviewWritesNothingAndReturnsToTheSettingsTab) {
    readyAccount();
    // A desktop-apps preview of an account whose setup is already done.
    show(contentView({.onboardingPreviewMode = MacAccountOnboardingMode::desktopApps}));
    const std::string key = onboardingSelectionBlocklistID(*authStore->token());
    ASSERT_TRUE(selectionStore->add(app("discord", "Discord"), key));
    settle();
    // In a preview the onboarding choice is not copied, so workday still holds only the app added
    // by readyAccount.
    EXPECT_TRUE(press("Set up this Mac"));
    EXPECT_EQ(screenOf(tree()), "preview completion");
    EXPECT_EQ(selectionStore->apps("workday").size(), 1u) << "still only Steam";
    EXPECT_EQ(selectionStore->apps("workday").front().bundleIdentifier, "steam");

    EXPECT_TRUE(press("Back to Settings"));
    EXPECT_EQ(screenOf(tree()), "tabs");
    // Back to Settings returns to the settings tab, whose size is 762.
    EXPECT_EQ(shownSize(), (PopoverSize{560, 762})) << "on the settings tab";
}

TEST_F(ContentViewTest, TheSceneBecomingActiveOnTheSettingsTabRefreshesTheLoginItem) {
    readyAccount();
    show(contentView({.selectedTab = PopoverTab::settings}));
    // The baseline is taken after show, so only reads caused by the scene change are counted.
    const int readsAtStart = loginItemReads;
    host->setScenePhase(platform::ui::ScenePhase::inactive);
    settle();
    host->setScenePhase(platform::ui::ScenePhase::active);
    settle();
    EXPECT_EQ(loginItemReads, readsAtStart + 1);

    // After moving to the focus tab, the same inactive-to-active change causes no further read.
    press("Focus");
    host->setScenePhase(platform::ui::ScenePhase::inactive);
    settle();
    host->setScenePhase(platform::ui::ScenePhase::active);
    settle();
    EXPECT_EQ(loginItemReads, readsAtStart + 1);
}

}  // namespace
}  // namespace tidewell::app

namespace tidewell::app {
namespace {

TEST_F(ContentViewTest, ABreakTakenAfterTheBreathingPauseClosesTheSheetAndThePopover) {
    readyAccount();
    // The intervention request opens the breathing sheet over the routines tab.
    show(contentView({.selectedTab = PopoverTab::routines,
                      .routineBreakIntervention = MacRoutineBreakInterventionRequest{.routineNames = {"Workday"}}}));
    EXPECT_TRUE(shows("Take a breath first"));
    // A tab press fails while the sheet covers the popover.
    EXPECT_FALSE(press("Routines")) << "the sheet is on top";

    // Ten seconds on the clock are enough to make the follow-up button pressable.
    clock.advance(std::chrono::seconds(10));
    settle();
    EXPECT_TRUE(press("Still want to take a break?"));

    EXPECT_FALSE(shows("Take a breath first"));
    // Taking the break counts one popover close and records an active break.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(routineBreakStore->activeBreak().has_value());
}

}  // namespace
}  // namespace tidewell::app
