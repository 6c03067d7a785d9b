/*
 * Checks that TidewellCommandCenter runs an operation's handler only when the signed-in, blocking
 * and app-count facts from its last update allow it. Handlers are plain assignable callbacks, read
 * at the moment each operation is called. Every update notifies subscribers, even when the values
 * are unchanged.
 */
#include "app/common/TidewellCommandCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::app {
namespace {

struct Flags {
    bool signedIn;
    bool blocking;
    std::int64_t apps;
};

// Which operations run their handler under the given flags, by name.
std::vector<std::string> operationsThatRun(const Flags& flags) {
    TidewellCommandCenter center;
    std::vector<std::string> ran;
    center.showTidewellHandler = [&] { ran.push_back("show"); };
    center.advanceTimerHandler = [&] { ran.push_back("advance"); };
    center.checkForUpdatesHandler = [&] { ran.push_back("updates"); };
    center.reportIssueHandler = [&] { ran.push_back("report"); };
    center.clearLocalAppBlockingDataHandler = [&] { ran.push_back("clear"); };
    center.quitHandler = [&] { ran.push_back("quit"); };
    center.update(flags.signedIn, flags.blocking, flags.apps);

    center.showTidewell();
    center.advanceTimer();
    center.checkForUpdates();
    center.reportIssue();
    center.clearLocalAppBlockingData();
    center.quit();
    return ran;
}

TEST(TidewellCommandCenterTest, EachOperationChecksTheFactsAtTheMomentOfTheCall) {
    // Show, updates and report always ran. Advance ran only when signed in, clear only with apps
    // selected and no block, and quit only with no block.
    const struct {
        Flags flags;
        std::vector<std::string> ran;
    } cases[] = {
        {{false, false, 0}, {"show", "updates", "report", "quit"}},
        {{true, false, 0}, {"show", "advance", "updates", "report", "quit"}},
        {{true, false, 1}, {"show", "advance", "updates", "report", "clear", "quit"}},
        {{true, true, 3}, {"show", "advance", "updates", "report"}},
        {{false, true, 0}, {"show", "updates", "report"}},
    };
    for (const auto& [flags, ran] : cases) {
        EXPECT_EQ(operationsThatRun(flags), ran) << flags.signedIn << flags.blocking << flags.apps;
    }
}

TEST(TidewellCommandCenterTest, WithoutHandlersNothingRunsAndTheFlagsKeepTheirStart) {
    TidewellCommandCenter center;
    center.showTidewell();
    center.quit();
    // Before any update, the center is signed out with no apps; it can quit but cannot advance.
    EXPECT_FALSE(*center.isSignedIn);
    EXPECT_FALSE(center.canAdvanceTimer());
    EXPECT_TRUE(center.canQuit());
    EXPECT_EQ(*center.selectedAppCount, 0);
}

TEST(TidewellCommandCenterTest, AnUpdateWithTheSameValuesStillNotifiesAndTheLatestHandlerRuns) {
    TidewellCommandCenter center;
    int notices = 0;
    const auto subscription = center.objectWillChange().sink([&](auto) { ++notices; });
    center.update(false, false, 0);
    center.update(false, false, 0);
    // Two identical updates give six notices, three per update, so equal values are not filtered
    // out.
    EXPECT_EQ(notices, 6);

    std::vector<int> ran;
    center.quitHandler = [&] { ran.push_back(1); };
    // Assigning a handler replaces the one before, so only the last one runs.
    center.quitHandler = [&] { ran.push_back(2); };
    center.quit();
    EXPECT_EQ(ran, std::vector<int>{2});
}

}  // namespace
}  // namespace tidewell::app
