/*
 * Checks how DeploymentConnection folds per-connection reports into one waiting flag. Each row of
 * a table reports one connection as up or down, or forgets it. After each row the test checks the
 * flag and counts objectWillChange notices.
 */
#include "account/DeploymentConnection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tidewell {
namespace {

TEST(DeploymentConnection, WaitsWhileAnyConnectionIsBeingMadeAndAnnouncesOnlyChanges) {
    DeploymentConnection connection;
    const std::uint64_t first = connection.newConnection();
    const std::uint64_t second = connection.newConnection();
    EXPECT_NE(first, second);
    int notices = 0;
    auto counting = connection.objectWillChange().sink([&notices](const auto&) { ++notices; });

    // Each row's waiting and notices are the expected values after that row is applied. Notices
    // rise only on rows where waiting flips, so repeating a state ("still connecting", "up again")
    // or forgetting an unknown id (99) leaves the count unchanged.
    const struct {
        std::string step;
        std::uint64_t connection;
        // Up, down, or forgotten.
        char report;
        bool waiting;
        int notices;
    } steps[] = {
        {"both connecting", first, 'v', true, 1},
        {"still connecting", second, 'v', true, 1},
        {"one is up", first, '^', true, 1},
        {"both are up", second, '^', false, 2},
        {"up again", second, '^', false, 2},
        {"one lost", second, 'v', true, 3},
        {"the lost one closed", second, 'x', false, 4},
        {"an unknown one closed", 99, 'x', false, 4},
    };
    for (const auto& step : steps) {
        if (step.report == 'x')
            connection.forget(step.connection);
        else
            connection.report(step.connection, step.report == '^');
        EXPECT_EQ(*connection.isWaitingForConnection, step.waiting) << step.step;
        EXPECT_EQ(notices, step.notices) << step.step;
    }
}

}  // namespace
}  // namespace tidewell
