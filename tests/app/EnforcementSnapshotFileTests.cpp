#include "app/shell/EnforcementSnapshotFile.h"

#include "support/TemporaryFolder.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;

platform::Instant at(double epochSeconds) {
    return platform::Instant(std::chrono::duration<double>(epochSeconds));
}

// Every field set, none at its default, so that a field the file drops shows.
EnforcementSnapshot everyField() {
    const WebsiteFilter filter{.id = "social", .name = "Social", .urls = {"x.com"}, .category = "social"};
    const WebsiteBlocklist blocklist{.id = "deep",
                                     .name = "Deep work",
                                     .urls = {"news.example", "å.example"},
                                     .selectedFilters = {"social"},
                                     .filters = {filter}};
    return EnforcementSnapshot{
        .subject = "user_1",
        .focusSession = FocusSession{.id = "session",
                                     .state = FocusSessionState::breakSession,
                                     .periodStartTime = at(1'772'442'000.25),
                                     .periodEndTime = at(1'772'443'500.5),
                                     .blockingEnabled = false,
                                     .timerMode = TimerMode::countUp,
                                     .blocklistIds = {"deep", "gone"}},
        .routines =
            WebsiteBlockingSnapshot{
                .blocklists = {blocklist, WebsiteBlocklist{.id = "bare"}},
                .filters = {filter},
                .scheduledSessions = {ScheduledWebsiteBlockingSession{
                    .id = "evening",
                    .name = "Evening",
                    .type = ScheduledWebsiteBlockingSessionType::windDown,
                    .activated = false,
                    .isPermanent = true,
                    .startTimeHour = 21,
                    .startTimeMinute = 30,
                    .endTimeHour = 6,
                    .endTimeMinute = 15,
                    .repeatOn = {WebsiteBlockingWeekday::sunday, WebsiteBlockingWeekday::monday},
                    .blocklistIds = {"deep"},
                    .blocklists = {blocklist}}},
                .timezone = "Europe/London",
                .accountSetupStatus = "complete",
                .hasCompletedOnboarding = true,
                .hasSkippedOnboarding = true,
            },
    };
}

TEST(EnforcementSnapshotFileTest, WhatIsKeptIsReadBackWholeByTheNextRun) {
    testing::TemporaryFolder folder;
    const auto path = folder / "Tidewell" / "EnforcementSnapshot.json";
    const auto log = std::make_shared<platform::MemoryLogSink>();
    const platform::Logger logger("test", "EnforcementSnapshot", log);
    const auto now = std::chrono::system_clock::time_point(1'772'442'000s);

    for (const EnforcementSnapshot& snapshot :
         {everyField(), EnforcementSnapshot{},
          EnforcementSnapshot{.subject = std::nullopt, .focusSession = FocusSession{.id = "idle"}, .routines = {}}}) {
        EnforcementSnapshotFile file(path, now, logger);
        EXPECT_TRUE(file.keep(snapshot));
        EXPECT_FALSE(file.keep(snapshot)) << "an equal snapshot is not written again";
        EXPECT_EQ(EnforcementSnapshotFile(path, now, logger).kept(), snapshot);
    }
    EnforcementSnapshotFile(path, now, logger).forget();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(EnforcementSnapshotFile(path, now, logger).kept(), std::nullopt);
    EXPECT_TRUE(log->entries().empty());
}

}  // namespace
}  // namespace tidewell::app
