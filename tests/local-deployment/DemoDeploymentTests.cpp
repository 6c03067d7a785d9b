#include "DemoDeployment.h"
#include "DemoToken.h"
#include "account/support/FacadeFixture.h"
#include "platform/logging/MemoryLogSink.h"
#include "support/Inbox.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tidewell::localdeployment {
namespace {

using ::testing::HasSubstr;

// The app's own sync client and backend facade against the demo account served
// on loopback.
class DemoDeploymentTest : public tidewell::testing::FacadeFixture {
protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        const platform::Logger logger("test", "DemoAccount", log);
        demo = DemoDeployment::start(DemoAccount::open(folder / "demo-account.json", clock, logger),
                                     DemoAccount::startNew(clock, logger), 0);
    }

    void TearDown() override {
        FacadeFixture::TearDown();
        demo.reset();
    }

    // Opens a focus-session query on a connection of its own; its results
    // arrive in `events` as "none", "<id> <state>" or "failure".
    void observeFocusSession(tidewell::testing::Inbox<std::string>& events, const AuthToken& as) {
        onMain([&] {
            observations.push_back(
                facade(demo->url())
                    .observeFocusSession(as, [&events](ObservationResult<std::optional<FocusSession>> result) {
                        if (!result) return events.put("failure");
                        events.put(*result ? (*result)->id + " " + std::string(rawValue((*result)->state)) : "none");
                    }));
        });
    }

    void observeFocusSession(tidewell::testing::Inbox<std::string>& events) { observeFocusSession(events, token); }

    // Its results arrive in `events` as "set up", "needs setup" or "failure".
    void observeSetup(tidewell::testing::Inbox<std::string>& events, const AuthToken& as) {
        onMain([&] {
            observations.push_back(
                facade(demo->url())
                    .observeUserSettings(
                        as, [&events](ObservationResult<std::optional<WebsiteBlockingUserSettings>> result) {
                            if (!result || !*result) return events.put("failure");
                            events.put((*result)->hasCompletedOnboarding == true ? "set up" : "needs setup");
                        }));
        });
    }

    // A connection may deliver its current value again on a later transition
    // (its sign-in's); what the user sees is the value that follows.
    static std::string nextDifferentFrom(tidewell::testing::Inbox<std::string>& events, const std::string& previous) {
        std::string event = events.take();
        while (event == previous) event = events.take();
        return event;
    }

    const AuthToken newUser{DemoTokenMinter("https://demo.tidewell.test").mint(clock.now(), newDemoUser)};
    tidewell::testing::TemporaryFolder folder;
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<DemoDeployment> demo;
};

TEST_F(DemoDeploymentTest, ACreatedSessionReachesEveryConnectionHoldingTheQuery) {
    tidewell::testing::Inbox<std::string> first;
    tidewell::testing::Inbox<std::string> second;
    observeFocusSession(first);
    observeFocusSession(second);
    EXPECT_EQ(first.take(), "none");
    EXPECT_EQ(second.take(), "none");

    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(token); }), "ok");

    EXPECT_EQ(nextDifferentFrom(first, "none"), "focus_session_1 idle");
    EXPECT_EQ(nextDifferentFrom(second, "none"), "focus_session_1 idle");
}

TEST_F(DemoDeploymentTest, ARefusedMutationReachesTheCallerAndChangesNothing) {
    tidewell::testing::Inbox<std::string> events;
    observeFocusSession(events);
    EXPECT_EQ(events.take(), "none");

    const std::string outcome =
        outcomeOf([&] { return facade(demo->url()).startBreakSession(token, "focus_session_9", 5); });

    EXPECT_THAT(outcome, HasSubstr("No focus session has the identifier \"focus_session_9\"."));
    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(token); }), "ok");
    EXPECT_EQ(nextDifferentFrom(events, "none"), "focus_session_1 idle");
}

TEST_F(DemoDeploymentTest, EachDemoUserReadsAndChangesOnlyTheirOwnAccount) {
    tidewell::testing::Inbox<std::string> setUp;
    tidewell::testing::Inbox<std::string> newcomer;
    observeSetup(setUp, token);
    observeSetup(newcomer, newUser);
    EXPECT_EQ(setUp.take(), "set up");
    EXPECT_EQ(newcomer.take(), "needs setup");

    demo->completeWebOnboarding(newDemoUser.subject);
    EXPECT_EQ(nextDifferentFrom(newcomer, "needs setup"), "set up");

    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(newUser); }), "ok");
    tidewell::testing::Inbox<std::string> newcomersSession;
    tidewell::testing::Inbox<std::string> setUpSession;
    observeFocusSession(newcomersSession, newUser);
    observeFocusSession(setUpSession, token);
    EXPECT_EQ(newcomersSession.take(), "focus_session_1 idle");
    EXPECT_EQ(setUpSession.take(), "none");
}

}  // namespace
}  // namespace tidewell::localdeployment
