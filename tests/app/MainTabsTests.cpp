/*
 * Tests the popover's main tabs on top of PopoverFixture, which supplies the stores, signing in,
 * showing views and pressing by label. Each test signs in through account, then drives the focus
 * session store, the app selections or the deployment connection. It settles and checks the shown
 * texts, whether buttons are enabled, scroll heights and opened report links. The cases cover the
 * focus card's status and connection waiting, the Deep Work app count and app picker, per-tab
 * heights, the explanation sheet and closing.
 */
#include "app/popover/MainTabs.h"
#include "app/support/PopoverFixture.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;
using platform::ui::Node;
using FocusState = FocusSessionStore::State;

class MainTabsTest : public testing::PopoverFixture {
protected:
    // Signed in with setup done; routines keep their apps so the tabs show.
    void account(std::vector<WebsiteBlocklist> blocklists) {
        signIn();
        blocklists.push_back({.id = "workday", .name = "Workday"});
        loadAccount(std::move(blocklists), {routineOver("workday")});
        ASSERT_TRUE(selectionStore->add(app("slack", "Slack"), "workday"));
        settle();
    }

    double scrollAreaHeight() {
        const Node* scroll = tree().find<kind::ScrollView>();
        // The height is dereferenced directly, so the scroll view must carry a fixed frame height.
        return *scroll->modifier<platform::ui::Frame>()->height;
    }

    const platform::ui::Help* help(std::string_view button) {
        return this->button(button)->modifier<platform::ui::Help>();
    }
};

TEST_F(MainTabsTest, TheFocusStatusFollowsTheStore) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    const struct {
        FocusState state;
        std::string shown;
    } cases[] = {
        {FocusState::idle(), "Not loaded yet"},
        {FocusState::loading(), "Checking your timer"},
        {FocusState::loaded(std::nullopt), "Preparing your focus window"},
        {FocusState::loaded(FocusSession{.id = "session-1"}), "Start focus"},
        {FocusState::error("Server error"), "Focus session unavailable."},
    };
    // Each store change shows only after settle, and the Deep Work header must stay for every
    // state.
    for (const auto& [state, shown] : cases) {
        focusSessionStore->state = state;
        settle();
        EXPECT_TRUE(shows(shown)) << shown;
        EXPECT_TRUE(shows("Deep Work")) << "the header stays";
    }
}

TEST_F(MainTabsTest, AFailedFocusSessionReadIsReportableWithoutItsToken) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    // The error carries a bearer token. The report link must include the shown message,
    // percent-encoded, but never the token.
    focusSessionStore->state = FocusState::error("Unauthorized: Bearer abc.def.ghi");
    settle();
    EXPECT_TRUE(press("Report issue"));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_NE(opened[0].find("Focus%20session%20unavailable"), std::string::npos) << opened[0];
    EXPECT_EQ(opened[0].find("abc.def.ghi"), std::string::npos) << opened[0];
    EXPECT_TRUE(shows("Deep Work apps")) << "the rest of the card stays";
}

TEST_F(MainTabsTest, TheAppsSummaryCountsTheDeepWorkAppsOnce) {
    const struct {
        std::string name;
        std::vector<WebsiteBlocklist> blocklists;
        std::vector<std::pair<std::string, std::string>> choices;  // app, blocklist
        std::string summary;
        bool canAdd;
    } cases[] = {
        {"no Deep Work blocklist",
         {{.id = "evening", .name = "Evening"}},
         {{"steam", "evening"}},
         "No app distractions selected.",
         false},
        {"a Deep Work blocklist without apps",
         {{.id = "deep-work", .name = " deep WORK "}},
         {},
         "No app distractions selected.",
         true},
        {"one app", {{.id = "deep-work", .name = "Deep Work"}}, {{"steam", "deep-work"}}, "1 app blocked", true},
        {"two apps",
         {{.id = "deep-work", .name = "Deep Work"}},
         {{"steam", "deep-work"}, {"discord", "deep-work"}},
         "2 apps blocked",
         true},
    };
    // The fixture lives across the loop, so each case signs out and clears selections first. The
    // Deep Work blocklist is matched by name regardless of case and surrounding spaces, as in "
    // deep WORK ". Without one, Add apps is refused and its help explains why.
    for (const auto& [name, blocklists, choices, summary, canAdd] : cases) {
        authStore->signOut();
        ASSERT_TRUE(selectionStore->clearAll());
        account(blocklists);
        for (const auto& [id, blocklist] : choices) ASSERT_TRUE(selectionStore->add(app(id, id), blocklist));
        show(contentView());
        EXPECT_TRUE(shows(summary)) << name;
        EXPECT_EQ(help("Add apps")->text,
                  canAdd ? "Add apps to Deep Work" : "Deep Work does not have an app blocklist yet.")
            << name;
        EXPECT_EQ(press("Add apps"), canAdd) << name;
        EXPECT_EQ(shows("Choose apps Tidewell blocks while you are in a deep work session."), canAdd) << name;
    }
}

TEST_F(MainTabsTest, TheFocusSessionsBlocklistsAreItsDeepWorkBlocklists) {
    account({{.id = "deep-work", .name = "Deep Work"},
             {.id = "writing", .name = "Writing"},
             {.id = "reading", .name = "Reading"}});
    // The session lists writing, reading and an unknown id. That counts steam and discord, with
    // steam counted once though it is chosen twice, while maps on deep-work and the unknown id add
    // nothing, giving 2.
    for (const auto& [id, blocklist] :
         {std::pair{"steam", "writing"}, {"discord", "reading"}, {"steam", "reading"}, {"maps", "deep-work"}})
        ASSERT_TRUE(selectionStore->add(app(id, id), blocklist));
    focusSessionStore->state = FocusState::loaded(FocusSession{
        .id = "session-1", .state = FocusSessionState::idle, .blocklistIds = {"writing", "reading", "gone"}});
    show(contentView());
    EXPECT_TRUE(shows("2 apps blocked"));
}

TEST_F(MainTabsTest, AddAppsOpensTheDeepWorkSelectionAndBackReturnsToTheTabs) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    EXPECT_TRUE(press("Add apps"));
    EXPECT_TRUE(shows("Deep Work apps"));
    EXPECT_FALSE(shows("Start a timed session. Your devices block distractions while you focus."));
    EXPECT_TRUE(press("Back"));
    EXPECT_TRUE(shows("Start a timed session. Your devices block distractions while you focus."));
}

TEST_F(MainTabsTest, EachTabHasItsScrollHeightAndTheDebugPanelGrowsTheSettingsTab) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView({.isAdminPanelExpanded = true}));
    // With the admin panel expanded, Focus is 600, Routines 780 and Settings 760. Opening Settings
    // directly without the expanded panel gives 700, so the panel adds 60.
    EXPECT_EQ(scrollAreaHeight(), 600);
    EXPECT_TRUE(press("Routines"));
    EXPECT_EQ(scrollAreaHeight(), 780);
    EXPECT_TRUE(press("Settings"));
    EXPECT_EQ(scrollAreaHeight(), 760);
    show(contentView({.selectedTab = PopoverTab::settings}));
    EXPECT_EQ(scrollAreaHeight(), 700);
}

TEST_F(MainTabsTest, WaitingForTheConnectionTheCardStaysInViewAndSaysWhatWaits) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    // With the connection reported as false, the card keeps showing and explains what it waits for
    // instead of covering itself.
    deploymentConnection->report(1, false);
    focusSessionStore->state = FocusState::loading();
    settle();
    EXPECT_TRUE(shows("Checking your timer"));
    EXPECT_TRUE(shows("Tidewell cannot reach its server. Your timer loads once it is back."));

    focusSessionStore->state = FocusState::loaded(FocusSession{.id = "session-1"});
    focusSessionStore->isPerformingAction = true;
    settle();
    // While disconnected, a pending action does not cover the card and its buttons stay enabled.
    // Once the connection reports true, the cover returns and the buttons are disabled.
    EXPECT_FALSE(shows("Updating timer"));
    EXPECT_TRUE(shows(
        "Tidewell cannot reach its server. Your timer change is sent once it is back, while Tidewell keeps running."));
    EXPECT_TRUE(button("Learn about Deep Work")->environment.isEnabled) << "the card's own buttons stay usable";

    deploymentConnection->report(1, true);
    settle();
    EXPECT_TRUE(shows("Updating timer"));
    EXPECT_FALSE(button("Learn about Deep Work")->environment.isEnabled);
    EXPECT_FALSE(shows("Waiting for the connection"));
}

TEST_F(MainTabsTest, WhileAnActionRunsTheCardIsCoveredAndItsButtonsRefuse) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    focusSessionStore->isPerformingAction = true;
    settle();
    EXPECT_TRUE(shows("Updating timer"));
    EXPECT_TRUE(shows("Syncing your focus state."));
    // press returns false for the disabled card buttons, while the tab buttons still work.
    EXPECT_FALSE(press("Learn about Deep Work"));
    EXPECT_FALSE(press("Add apps"));
    EXPECT_TRUE(press("Routines")) << "the other tabs stay usable";

    focusSessionStore->isPerformingAction = false;
    // Routines is still selected from the press above, so the Focus tab must be chosen again
    // before its card is reachable.
    EXPECT_TRUE(press("Focus"));
    EXPECT_TRUE(press("Learn about Deep Work"));
}

TEST_F(MainTabsTest, LearnAboutDeepWorkPresentsTheExplanationUntilDone) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    const std::string explanation = "Uninterrupted time for work that needs your full attention.";
    EXPECT_FALSE(shows(explanation));
    // The explanation appears only after this press and goes away on Done, and the button works
    // again afterwards.
    EXPECT_TRUE(press("Learn about Deep Work"));
    EXPECT_TRUE(shows(explanation));
    EXPECT_TRUE(press("Done"));
    EXPECT_FALSE(shows(explanation));
    EXPECT_TRUE(press("Learn about Deep Work")) << "it opens again";
}

TEST_F(MainTabsTest, CloseClosesThePopover) {
    account({{.id = "deep-work", .name = "Deep Work"}});
    show(contentView());
    // Closing must not also quit the app, so closes is 1 and quits stays 0.
    EXPECT_TRUE(press("Close Tidewell"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(quits, 0);
}

TEST(BlockedAppCountText, IsSingularOnlyForOne) {
    // Only a count of exactly 1 is singular, and 2 and 12 both take the plural.
    EXPECT_EQ(blockedAppCountText(1), "1 app blocked");
    EXPECT_EQ(blockedAppCountText(2), "2 apps blocked");
    EXPECT_EQ(blockedAppCountText(12), "12 apps blocked");
}

}  // namespace
}  // namespace tidewell::app
