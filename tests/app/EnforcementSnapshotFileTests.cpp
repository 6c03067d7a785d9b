/*
 * Tests the file that carries the last enforcement snapshot over to the next run. keep writes a
 * snapshot unless an equal one is already held; kept reads it back through a fresh instance;
 * forget removes the file; retry redoes a write or removal that failed. A snapshot with every
 * field set makes any field lost in the round trip show as an inequality. A folder put in the
 * file's place forces failures, so retrying and its logging can be checked.
 */
#include "app/shell/EnforcementSnapshotFile.h"

#include "support/TemporaryFolder.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;

// Seconds are a double, so fractions such as .25 and .5 must survive the round trip for the
// snapshots to compare equal.
platform::Instant at(double epochSeconds) {
    return platform::Instant(std::chrono::duration<double>(epochSeconds));
}

// Every field set, none at its default, so that a field the file drops shows.
EnforcementSnapshot everyField() {
    const WebsiteFilter filter{.id = "social", .name = "Social", .urls = {"x.com"}, .category = "social"};
    // One url holds a non-ASCII character, so the file's encoding must keep it intact.
    const WebsiteBlocklist blocklist{.id = "deep",
                                     .name = "Deep work",
                                     .urls = {"news.example", "å.example"},
                                     .selectedFilters = {"social"},
                                     .filters = {filter}};
    // The session names a blocklist id, gone, that no blocklist has, and the routine's end hour is
    // below its start hour, so neither may be dropped or reordered on reading.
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

    // Three snapshots are tested: every field set, all defaults, and one holding only a session.
    // Each is read back by a new instance that shares only the path.
    for (const EnforcementSnapshot& snapshot :
         {everyField(), EnforcementSnapshot{},
          EnforcementSnapshot{.subject = std::nullopt, .focusSession = FocusSession{.id = "idle"}, .routines = {}}}) {
        EnforcementSnapshotFile file(path, now, logger);
        EXPECT_TRUE(file.keep(snapshot));
        EXPECT_FALSE(file.keep(snapshot)) << "an equal snapshot is not written again";
        EXPECT_EQ(EnforcementSnapshotFile(path, now, logger).kept(), snapshot);
    }
    // After forget, a fresh instance finds nothing. The empty log shows a run with no failures
    // writes no lines.
    EnforcementSnapshotFile(path, now, logger).forget();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(EnforcementSnapshotFile(path, now, logger).kept(), std::nullopt);
    EXPECT_TRUE(log->entries().empty());
}

TEST(EnforcementSnapshotFileTest, AFailedWriteOrRemovalIsTriedAgainUntilTheFileHoldsWhatIsKept) {
    testing::TemporaryFolder folder;
    const auto path = folder / "Tidewell" / "EnforcementSnapshot.json";
    const auto now = std::chrono::system_clock::time_point(1'772'442'000s);
    // A folder in the file's place, with something in it, refuses every write and removal until it goes.
    const auto obstruct = [&] {
        // remove_all first, so the folder can replace a file that keep already wrote.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path / "in-the-way");
    };
    const struct {
        const char* name;
        std::function<void(EnforcementSnapshotFile&)> change;
        std::optional<EnforcementSnapshot> wanted;
    } cases[] = {
        {"keep", [](EnforcementSnapshotFile& file) { EXPECT_TRUE(file.keep(everyField())); }, everyField()},
        {"forget", [](EnforcementSnapshotFile& file) { file.forget(); }, std::nullopt},
    };
    for (const auto& [name, change, wanted] : cases) {
        // Each case starts with no folder, so the first keep writes afresh and succeeds.
        std::filesystem::remove_all(folder / "Tidewell");
        const auto log = std::make_shared<platform::MemoryLogSink>();
        EnforcementSnapshotFile file(path, now, platform::Logger("test", "EnforcementSnapshot", log));
        EXPECT_TRUE(file.keep(EnforcementSnapshot{.subject = "user_1"}));
        obstruct();

        // The change fails against the folder, and two retries fail again; all three failures
        // together log a single line.
        change(file);
        file.retry();
        file.retry();
        EXPECT_TRUE(std::filesystem::is_directory(path)) << name;
        EXPECT_EQ(log->entries().size(), 1u) << name << ": one line for the whole failing spell";

        std::filesystem::remove_all(path);
        // With the path cleared, the retry brings the disk in line with what is held: the file for
        // keep, no file for forget. It logs a second line.
        file.retry();
        EXPECT_EQ(std::filesystem::exists(path), wanted.has_value()) << name;
        // A separate logger keeps this read's entries out of the counted log.
        EXPECT_EQ(EnforcementSnapshotFile(path, now, platform::Logger("test", "test")).kept(), wanted) << name;
        EXPECT_EQ(log->entries().size(), 2u) << name;

        // Once it is on disk, nothing is written again.
        obstruct();
        // After a success, retry has nothing pending, so the blocked path is not touched and no
        // line is added.
        file.retry();
        EXPECT_EQ(log->entries().size(), 2u) << name;
    }
}

}  // namespace
}  // namespace tidewell::app
