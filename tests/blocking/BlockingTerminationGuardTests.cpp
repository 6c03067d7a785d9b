#include "blocking/policy/BlockingTerminationGuard.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/Application.h"

#include "support/platform/appkit/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(BlockingTerminationGuard, RefusesWithTheAlertWhileAnythingIsBlockedOrABreakRuns) {
    for (int flags = 0; flags < 8; ++flags) {
        const BlockingQuitState state{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
        std::vector<BlockingQuitState> presented;
        const BlockingTerminationGuard guard([&] { return state; },
                                             [&](const BlockingQuitState& shown) { presented.push_back(shown); });

        const bool allowed = guard.shouldAllowTermination();

        EXPECT_EQ(allowed, flags == 0) << flags;
        EXPECT_EQ(presented, flags == 0 ? std::vector<BlockingQuitState>{} : std::vector{state}) << flags;
    }
}

TEST(BlockingTerminationGuard, TheAlertExplainsWhyQuittingWaits) {
    const auto alert = BlockingTerminationGuard::blockedQuitAlert();
    EXPECT_EQ(alert.style, platform::Alert::Style::informational);
    EXPECT_EQ(alert.messageText, "Tidewell is protecting an active boundary");
    EXPECT_EQ(alert.informativeText,
              "Quit is unavailable until the active focus session, routine, or routine break ends.");
    EXPECT_EQ(alert.buttonTitles, std::vector<std::string>{"OK"});
}

// The quit command asks the guard, then the terminate request asks it again
// through the delegate's question.
struct QuitRoad {
    BlockingQuitState state;
    int stateReads = 0;
    bool terminated = false;
    platform::RecordingAlertPresenter alerts;
    BlockingTerminationGuard guard{
        [this] {
            ++stateReads;
            return state;
        },
        [this](const BlockingQuitState&) { alerts.present(BlockingTerminationGuard::blockedQuitAlert()); }};
    platform::Application application;

    QuitRoad() {
        application.shouldTerminate = [this] {
            return guard.shouldAllowTermination() ? platform::TerminateReply::terminateNow
                                                  : platform::TerminateReply::terminateCancel;
        };
        application.onTerminate = [this] { terminated = true; };
    }

    void quitIfAllowed() {
        if (guard.shouldAllowTermination()) application.terminate();
    }
};

TEST(BlockingTerminationGuard, QuittingWithNothingBlockedAsksTwiceAndTerminatesWithoutAlert) {
    QuitRoad road;
    road.quitIfAllowed();
    EXPECT_TRUE(road.terminated);
    EXPECT_EQ(road.stateReads, 2);
    EXPECT_TRUE(road.alerts.presented.empty());
}

TEST(BlockingTerminationGuard, QuittingDuringARoutineBreakAloneIsRefusedWithOneAlert) {
    QuitRoad road;
    road.state.isRoutineBreakActive = true;
    road.quitIfAllowed();
    EXPECT_FALSE(road.terminated);
    EXPECT_EQ(road.stateReads, 1);
    EXPECT_EQ(road.alerts.presented, std::vector{BlockingTerminationGuard::blockedQuitAlert()});

    // The desktop asking to terminate on its own is refused the same way.
    road.application.terminate();
    EXPECT_FALSE(road.terminated);
    EXPECT_EQ(road.alerts.presented.size(), 2u);
}

}  // namespace
}  // namespace tidewell
