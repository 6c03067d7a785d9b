/*
 * Tests two things about the blocking coordinators and the enforcement stores. The coordinators
 * pass a list on to their controller only when it differs from the last one they passed. The
 * stores start empty and announce only states that change. Recording controllers capture every
 * list a coordinator forwards, so each test checks the exact sequence of calls. The last test
 * links stores to coordinators the way a sign-out does: each store is emptied and then its state
 * is applied.
 */
#include "blocking/policy/AppBlockingCoordinator.h"
#include "blocking/policy/EnforcementStore.h"
#include "blocking/policy/FocusBlockingCoordinator.h"
#include "blocking/support/BlockedAppTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using Hosts = std::vector<std::string>;

// Keeps every host list it receives, in call order, so a test can see which applies reached the
// controller and which were dropped.
struct RecordingWebsiteController final : WebsiteBlockingControlling {
    void apply(const Hosts& blockedDomains) override { calls.push_back(blockedDomains); }
    std::vector<Hosts> calls;
};

// Keeps whole app records, not just identifiers, so a test can tell which fields of a forwarded
// record were passed on.
struct RecordingAppController final : AppBlockingControlling {
    void apply(const std::vector<MacBlockedApp>& blockedApps) override { calls.push_back(blockedApps); }
    std::vector<std::vector<MacBlockedApp>> calls;
};

TEST(FocusBlockingCoordinator, ForwardsOnlyHostListsThatDifferFromTheLastOneInOrder) {
    auto controller = std::make_shared<RecordingWebsiteController>();
    FocusBlockingCoordinator coordinator(controller);
    // Trace: the first {} matches the coordinator's empty starting list and is dropped. The
    // repeated a,b is dropped. The reversed b,a counts as a change, so order matters. The first
    // later {} is forwarded and the next one is dropped, which gives four calls.
    const std::vector<Hosts> applied{
        {}, {"a.com", "b.com"}, {"a.com", "b.com"}, {"b.com", "a.com"}, {"b.com"}, {}, {},
    };
    for (const auto& hosts : applied) coordinator.apply(hosts);

    EXPECT_EQ(controller->calls, (std::vector<Hosts>{{"a.com", "b.com"}, {"b.com", "a.com"}, {"b.com"}, {}}));
}

TEST(AppBlockingCoordinator, ForwardsTheFullRecordsOnlyWhenTheBundleIdentifiersOrLaunchesChange) {
    auto controller = std::make_shared<RecordingAppController>();
    AppBlockingCoordinator coordinator(controller);

    // The coordinator starts out as if it had last forwarded an empty list, so an empty first
    // apply sends nothing.
    coordinator.apply({});
    EXPECT_TRUE(controller->calls.empty()) << "nothing blocked yet, nothing to tell";

    const std::vector<MacBlockedApp> first{blockedApp("org.mozilla.firefox", "Firefox"),
                                           blockedApp("com.slack.Slack", "Slack")};
    coordinator.apply(first);
    ASSERT_EQ(controller->calls.size(), 1u);
    EXPECT_EQ(controller->calls.back(), first);

    // A new display name, path or date for the same identifiers is not forwarded.
    auto renamed = first;
    // Only displayName and appPath change here, and the coordinator's comparison ignores both, so
    // no call follows.
    renamed[0].displayName = "Firefox Web Browser";
    renamed[1].appPath = "/usr/share/applications/com.slack.Slack.desktop";
    coordinator.apply(renamed);
    EXPECT_EQ(controller->calls.size(), 1u);

    // What an entry names to start its app is how the blocker tells the app's
    // processes apart: one learnt, or changed, is forwarded at once.
    auto learnt = renamed;
    learnt[1].launch = DesktopEntryLaunch{.exec = "slack %U"};
    auto changed = learnt;
    changed[1].launch->exec = "slack --enable-features=x %U";
    // Each variant is applied twice. The first apply is forwarded and the second matches and is
    // dropped, so learnt and changed bring the count to 2 and then 3.
    for (const auto* launches : {&learnt, &changed}) {
        coordinator.apply(*launches);
        coordinator.apply(*launches);
        EXPECT_EQ(controller->calls.back(), *launches);
    }
    ASSERT_EQ(controller->calls.size(), 3u);

    // The same two records in swapped order count as a change and are forwarded as given.
    const std::vector<MacBlockedApp> reordered{changed[1], changed[0]};
    coordinator.apply(reordered);
    ASSERT_EQ(controller->calls.size(), 4u);
    EXPECT_EQ(controller->calls.back(), reordered);

    // Emptying is forwarded once and the repeat is dropped, which leaves five calls in all.
    coordinator.apply({});
    coordinator.apply({});
    ASSERT_EQ(controller->calls.size(), 5u);
    EXPECT_TRUE(controller->calls.back().empty());
}

TEST(EnforcementStore, StartsEmptyAndAnnouncesOnlyAChangedState) {
    WebsiteBlockingEnforcementStore websites;
    AppBlockingEnforcementStore apps;
    EXPECT_EQ(websites.state(), WebsiteBlockingEnforcementState::empty());
    EXPECT_EQ(apps.state(), AppBlockingEnforcementState::empty());

    std::vector<WebsiteBlockingEnforcementState> announced;
    int notices = 0;
    // The state publisher hands over the current value on subscribing, which is why announced
    // begins with the empty state. The second identical setState announces nothing.
    auto token = websites.statePublisher().sink([&](const auto& state) { announced.push_back(state); });
    // Unlike the state publisher, this one sends nothing on subscribing. It fires once per real
    // change, so twice here.
    auto noticed = websites.objectWillChange().sink([&](const auto&) { ++notices; });
    websites.setState({{"a.com"}});
    websites.setState({{"a.com"}});
    websites.setState(WebsiteBlockingEnforcementState::empty());
    EXPECT_EQ(announced,
              (std::vector<WebsiteBlockingEnforcementState>{
                  WebsiteBlockingEnforcementState::empty(), {{"a.com"}}, WebsiteBlockingEnforcementState::empty()}));
    EXPECT_EQ(notices, 2);
}

TEST(AppBlockingEnforcementState, EqualOnlyWhenBothListsAreEqualInOrder) {
    const AppBlockingEnforcementState state{{"A", "B"}, {blockedApp("x", "X")}};
    EXPECT_EQ(state, (AppBlockingEnforcementState{{"A", "B"}, {blockedApp("x", "X")}}));
    // Swapping the list ids gives a different state, so their order counts.
    EXPECT_NE(state, (AppBlockingEnforcementState{{"B", "A"}, {blockedApp("x", "X")}}));
    // Here a change of display name alone makes the states differ, although the app coordinator
    // ignores names.
    EXPECT_NE(state, (AppBlockingEnforcementState{{"A", "B"}, {blockedApp("x", "X renamed")}}));
}

// Signing out empties both states and re-applies them, in this order.
TEST(EnforcementCoordinators, SigningOutWhileBlockingTellsEachControllerOnceAndOnlyThen) {
    auto websiteController = std::make_shared<RecordingWebsiteController>();
    auto appController = std::make_shared<RecordingAppController>();
    FocusBlockingCoordinator websites(websiteController);
    AppBlockingCoordinator apps(appController);
    WebsiteBlockingEnforcementStore websiteStore;
    AppBlockingEnforcementStore appStore;

    // Each store is emptied first and the coordinator then applies that store's state, websites
    // before apps.
    auto signOut = [&] {
        websiteStore.setState(WebsiteBlockingEnforcementState::empty());
        websites.apply(websiteStore.state().blockedDomains);
        appStore.setState(AppBlockingEnforcementState::empty());
        apps.apply(appStore.state().blockedApps);
    };

    // Nothing is blocked yet, so both coordinators already hold empty lists and no controller is
    // called.
    signOut();
    EXPECT_TRUE(websiteController->calls.empty());
    EXPECT_TRUE(appController->calls.empty());

    websiteStore.setState({{"a.com"}});
    websites.apply(websiteStore.state().blockedDomains);
    appStore.setState({{"list"}, {blockedApp("x", "X")}});
    apps.apply(appStore.state().blockedApps);
    signOut();

    // Each controller was told twice: once with the blocked list, and once with the empty one from
    // signing out.
    EXPECT_EQ(websiteController->calls, (std::vector<Hosts>{{"a.com"}, {}}));
    ASSERT_EQ(appController->calls.size(), 2u);
    EXPECT_TRUE(appController->calls.back().empty());
    EXPECT_EQ(websiteStore.state(), WebsiteBlockingEnforcementState::empty());
    EXPECT_EQ(appStore.state(), AppBlockingEnforcementState::empty());
}

}  // namespace
}  // namespace tidewell
