/*
 * Exercises MacRoutineBreakStore, which pauses the automatic website-blocking routines running at
 * a given moment for ten minutes and then holds a one-hour cooldown counted from the break's
 * start. Each test builds a store over a UserDefaults instance, a manual clock and a memory log
 * sink. It calls takeBreak, endBreak or reconcile, mostly with an explicit instant, then checks
 * the in-memory break, the two stored keys, the error message and the log. The break is stored as
 * JSON under activeBreakKey and the next eligible moment as epoch milliseconds under
 * nextEligibleAtKey, so a later store opened over the same defaults reads both back. The error
 * descriptions, routine display titles and panel state functions are checked alongside the store.
 */
#include "blocking/breaks/MacRoutineBreakPanelState.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "blocking/policy/ActiveBlockingPolicy.h"

#include "platform/async/Uuid.h"
#include "platform/foundation/JsonFileUserDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/foundation/InMemoryUserDefaults.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using namespace std::chrono;
using Weekday = WebsiteBlockingWeekday;

// Monday 3 March 2025, 10:00 UTC: inside the weekday routines' 09:00–17:00 window.
const sys_seconds mondayTen = sys_days{March / 3 / 2025} + 10h;
// Every case measures offsets from this instant. As epoch milliseconds it is 1740996000000, the
// value the stored break's start is compared with.
const platform::Instant T{mondayTen};

// Builds a Monday 09:00–17:00 routine, so it is inside its window at T. With no type it shows its
// own name, and its blocklist ids default to the single id "list".
ScheduledWebsiteBlockingSession routine(std::string id, std::string name,
                                        std::optional<ScheduledWebsiteBlockingSessionType> type = std::nullopt,
                                        std::vector<std::string> blocklistIds = {"list"}) {
    return {.id = std::move(id),
            .name = std::move(name),
            .type = type,
            .startTimeHour = 9,
            .endTimeHour = 17,
            .repeatOn = {Weekday::monday},
            .blocklistIds = std::move(blocklistIds)};
}

// Sets the snapshot's timezone to UTC, the zone in which T is 10:00 on a Monday.
WebsiteBlockingSnapshot snapshotOf(std::vector<ScheduledWebsiteBlockingSession> routines) {
    return {.scheduledSessions = std::move(routines), .timezone = "UTC"};
}

// A Deep Work session in focus state with blocking on. The cases place endsAt before or after the
// moment they ask about, to make the session count or not.
FocusSession blockingSession(platform::Instant endsAt) {
    return {.id = "session", .state = FocusSessionState::focus, .periodEndTime = endsAt, .blockingEnabled = true};
}

class RoutineBreakStoreTest : public ::testing::Test {
protected:
    // Each call builds a fresh store over whatever the defaults member points to now. A test that
    // swaps defaults and then calls open gets a store reading the new storage, and a second open
    // over the same defaults reads what the first stored.
    std::unique_ptr<MacRoutineBreakStore> open() {
        return std::make_unique<MacRoutineBreakStore>(defaults, clock, logger);
    }
    // Wraps the description in an optional so it compares directly with errorMessage(), which is
    // empty when no error is set.
    std::optional<std::string> error(MacRoutineBreakActionError kind) { return std::string(errorDescription(kind)); }

    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
    // Starts at T and moves only when a test calls setNow. isBreakActive reads this clock, while
    // most other calls take the instant as an argument.
    platform::ManualClock clock{system_clock::time_point(mondayTen)};
    // Keeps what the store logs, so failure cases can count the messages and search them for the
    // storage error's text.
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    platform::Logger logger{std::string(platform::tidewellLogSubsystem), "WebsiteBlockingStore", log};
    // r2 is listed before r1 so the cases can show that the store sorts ids and names instead of
    // keeping snapshot order.
    WebsiteBlockingSnapshot snapshot = snapshotOf({routine("r2", "Writing"), routine("r1", "Study")});
};

// The cooldown text's 60 minutes matches the 3600-second gap the store cases expect between a
// break's start and nextEligibleAt.
TEST(MacRoutineBreakActionError, Descriptions) {
    EXPECT_EQ(errorDescription(MacRoutineBreakActionError::alreadyActive),
              "A routine break is already active on this Mac.");
    EXPECT_EQ(errorDescription(MacRoutineBreakActionError::cooldownActive),
              "Another routine break will be available when the 60-minute timer ends.");
    EXPECT_EQ(errorDescription(MacRoutineBreakActionError::deepWorkActive),
              "Routine breaks are unavailable during Deep Work.");
    EXPECT_EQ(errorDescription(MacRoutineBreakActionError::noActiveRoutine),
              "No automatic routine is currently active on this Mac.");
    EXPECT_EQ(errorDescription(MacRoutineBreakActionError::persistenceFailed),
              "Tidewell could not save this routine break on your Mac.");
}

TEST(MacRoutineBreak, ReadsBackItsJsonFormAndRefusesAnyIncompleteForm) {
    // Fractional milliseconds are included so the round trip must keep them instead of rounding.
    const MacRoutineBreak routineBreak{"0f8e2c4a-1b2c-4d3e-8f90-a1b2c3d4e5f6",
                                       {"r1", "r2"},
                                       {"Rest Routine", "Study"},
                                       1740996000000.25,
                                       1740996600000.25};
    const auto text = routineBreak.jsonText();
    ASSERT_TRUE(text);
    EXPECT_EQ(MacRoutineBreak::fromJsonText(*text), routineBreak);

    const std::string ids = R"("id": "x", "scheduledSessionIds": ["r1"], "routineNames": ["A"])";
    // The unknown key "more" is ignored, so only the five known fields are required.
    EXPECT_EQ(MacRoutineBreak::fromJsonText("{" + ids + R"(, "startedAtEpochMs": 1, "endsAtEpochMs": 2, "more": 3})"),
              (MacRoutineBreak{"x", {"r1"}, {"A"}, 1, 2}));
    // Each bad form lacks endsAtEpochMs, has it as null or as a string, has a numeric id, or is
    // not JSON at all. Each must give nullopt, never a partial break.
    for (
        const std::string& bad : {
            "{" + ids + R"(, "startedAtEpochMs": 1})",
            "{" + ids + R"(, "startedAtEpochMs": 1, "endsAtEpochMs": null})",
            "{" + ids + R"(, "startedAtEpochMs": 1, "endsAtEpochMs": "2"})",
            std::string(
                R"({"id": 1, "scheduledSessionIds": [], "routineNames": [], "startedAtEpochMs": 1, "endsAtEpochMs": 2})"),
            std::string("not json"),
        }) {
        EXPECT_EQ(MacRoutineBreak::fromJsonText(bad), std::nullopt) << bad;
    }
}

TEST_F(RoutineBreakStoreTest, ATakenBreakPausesTheActiveRoutinesForTenMinutesAndIsStored) {
    auto store = open();
    ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, T));

    const auto& taken = store->activeBreak();
    ASSERT_TRUE(taken);
    // Parsing the id as a UUID and printing it back must give the same text, so the id is kept in
    // canonical UUID form.
    EXPECT_EQ(platform::Uuid::parse(taken->id).value().text(), taken->id);
    // Ids come back sorted although the snapshot listed r2 first. Names are ordered Study before
    // Writing, not in snapshot order.
    EXPECT_EQ(taken->scheduledSessionIds, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(taken->routineNames, (std::vector<std::string>{"Study", "Writing"}));
    // The start is T in epoch milliseconds and the end is 600000 ms later, which is ten minutes.
    EXPECT_EQ(taken->startedAtEpochMs, 1740996000000.0);
    EXPECT_EQ(taken->endsAtEpochMs, 1740996600000.0);
    // The cooldown runs one hour from the break's start, not from its end.
    EXPECT_EQ(store->nextEligibleAt(), T + 3600s);
    EXPECT_EQ(store->errorMessage(), std::nullopt);

    // nextEligibleAt is stored as epoch milliseconds: 1741000000000 − 400000 = 1740999600000,
    // which is the start 1740996000000 plus 3600000 ms.
    EXPECT_EQ(defaults->number(MacRoutineBreakStore::nextEligibleAtKey), 1741000000000.0 - 400000.0);
    // The break is stored as JSON bytes that parse back to the same value the store holds in
    // memory.
    const auto stored = defaults->data(MacRoutineBreakStore::activeBreakKey).value();
    EXPECT_EQ(MacRoutineBreak::fromJsonText(std::string(stored.begin(), stored.end())), *taken);
}

TEST_F(RoutineBreakStoreTest, TheBreakEndsExactlyTenMinutesAfterItsStart) {
    auto store = open();
    ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, T));

    // The clock and the explicit instant are both set just under ten minutes in, because
    // isBreakActive reads the clock while the other calls use the instant passed.
    clock.setNow(system_clock::time_point(mondayTen + 599s));
    const platform::Instant lastMoment = T + 599.999s;
    EXPECT_TRUE(store->isBreakActive());
    EXPECT_EQ(store->pausedScheduledSessionIds(lastMoment), (std::set<std::string>{"r1", "r2"}));
    // Reconciling inside the window keeps the break.
    store->reconcile(std::nullopt, lastMoment);
    EXPECT_TRUE(store->activeBreak());

    // At exactly 600 s the break counts as over, so the window includes its start and excludes its
    // end.
    clock.setNow(system_clock::time_point(mondayTen + 600s));
    EXPECT_FALSE(store->isBreakActive());
    EXPECT_TRUE(store->pausedScheduledSessionIds(T + 600s).empty());
    // Running out of time does not drop the stored break. Only reconcile removes it, from memory
    // and from defaults.
    EXPECT_TRUE(store->activeBreak()) << "kept until reconciled";
    store->reconcile(std::nullopt, T + 600s);
    EXPECT_FALSE(store->activeBreak());
    EXPECT_FALSE(defaults->value(MacRoutineBreakStore::activeBreakKey));
    // Removing the finished break leaves the cooldown as it was.
    EXPECT_EQ(store->nextEligibleAt(), T + 3600s);
}

TEST_F(RoutineBreakStoreTest, RefusalsComeInOrderAndTheCooldownEndsAtItsLastSecond) {
    // The session's period runs past every row's moment, so Deep Work is in force in each row that
    // reaches that check.
    const auto focus = blockingSession(T + 7200s);
    struct Case {
        const char* what;
        platform::Instant now;
        std::optional<FocusSession> session;
        WebsiteBlockingSnapshot snapshot;
        std::optional<MacRoutineBreakActionError> refusal;
    };
    // An empty snapshot means no routine is active, which shows whether that last refusal is
    // reached.
    const WebsiteBlockingSnapshot none = snapshotOf({});
    // A break taken at T, still stored: each row asks again at its own moment.
    const Case cases[] = {
        {"running break outranks Deep Work", T + 60s, focus, snapshot, MacRoutineBreakActionError::alreadyActive},
        {"running break, nothing else", T + 599s, std::nullopt, none, MacRoutineBreakActionError::alreadyActive},
        {"Deep Work outranks the cooldown", T + 600s, focus, snapshot, MacRoutineBreakActionError::deepWorkActive},
        {"cooldown outranks no routine", T + 600s, std::nullopt, none, MacRoutineBreakActionError::cooldownActive},
        {"the cooldown's last second", T + 3599s, std::nullopt, snapshot, MacRoutineBreakActionError::cooldownActive},
        {"the cooldown's last instant", T + 3599.999s, std::nullopt, snapshot,
         MacRoutineBreakActionError::cooldownActive},
        {"no routine once allowed", T + 3600s, std::nullopt, none, MacRoutineBreakActionError::noActiveRoutine},
        {"the first allowed second", T + 3600s, std::nullopt, snapshot, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // Each row gets fresh storage and a new store, so a break taken in an earlier row cannot
        // carry over.
        defaults = std::make_shared<platform::InMemoryUserDefaults>();
        auto store = open();
        // This first break at T gives each row a running break and a cooldown ending at T+3600s to
        // test against.
        ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, T));
        const auto takenBefore = store->activeBreak();

        // The rows show the checks run in this order: running break, Deep Work, cooldown, active
        // routine. At T+600s the first break has ended, so Deep Work decides. The cooldown still
        // refuses at T+3599.999s and first allows at T+3600s.
        const bool taken = store->takeBreak(testCase.snapshot, testCase.session, testCase.now);

        EXPECT_EQ(taken, !testCase.refusal) << testCase.what;
        if (testCase.refusal) {
            EXPECT_EQ(store->errorMessage(), error(*testCase.refusal)) << testCase.what;
            // A refusal leaves the stored break and the cooldown unchanged.
            EXPECT_EQ(store->activeBreak(), takenBefore) << testCase.what;
            EXPECT_EQ(store->nextEligibleAt(), T + 3600s) << testCase.what;
        } else {
            EXPECT_EQ(store->errorMessage(), std::nullopt) << testCase.what;
            // Success replaces the earlier break with one that has a new id, and restarts the
            // cooldown from the new moment.
            EXPECT_NE(store->activeBreak()->id, takenBefore->id) << testCase.what;
            EXPECT_EQ(store->nextEligibleAt(), testCase.now + 3600s) << testCase.what;
        }
    }
}

TEST_F(RoutineBreakStoreTest, ABreakSurvivesARestartOverTheSameFile) {
    testing::TemporaryFolder temporary;
    const auto file = temporary / "Tidewell/UserDefaults.json";
    auto openOverFile = [&] {
        // Each reopening replaces the fixture's defaults with a new file-backed instance over the
        // same path, so the new store sees only what earlier stores wrote to disk.
        defaults = std::make_shared<platform::JsonFileUserDefaults>(file, clock.now(), logger);
        return open();
    };
    ASSERT_TRUE(openOverFile()->takeBreak(snapshot, std::nullopt, T));

    // Five minutes later, the reloaded break is still running and still pauses both routines.
    clock.setNow(system_clock::time_point(mondayTen + 300s));
    auto restarted = openOverFile();
    ASSERT_TRUE(restarted->activeBreak());
    EXPECT_TRUE(restarted->isBreakActive());
    EXPECT_EQ(restarted->pausedScheduledSessionIds(T + 300s), (std::set<std::string>{"r1", "r2"}));
    EXPECT_EQ(restarted->nextEligibleAt(), T + 3600s);

    // Ended early, the break is gone after the next restart but the cooldown still counts.
    restarted->endBreak();
    auto again = openOverFile();
    EXPECT_FALSE(again->activeBreak());
    // These calls pass their own instants, so the clock left at T+300s plays no part. The reloaded
    // cooldown refuses at T+3599s and allows at T+3600s.
    EXPECT_FALSE(again->takeBreak(snapshot, std::nullopt, T + 3599s));
    EXPECT_EQ(again->errorMessage(), error(MacRoutineBreakActionError::cooldownActive));
    EXPECT_TRUE(again->takeBreak(snapshot, std::nullopt, T + 3600s));
}

TEST_F(RoutineBreakStoreTest, AStoredBreakThatRanOutLoadsButPausesNothing) {
    // The first store only writes the week-old break; the second store reads it from the shared
    // defaults.
    ASSERT_TRUE(open()->takeBreak(snapshot, std::nullopt, T - days(7)));  // the Monday before
    auto store = open();
    ASSERT_TRUE(store->activeBreak());
    // Its ten minutes ended long ago, so it loads but is not active and pauses nothing.
    EXPECT_FALSE(store->isBreakActive());
    EXPECT_TRUE(store->pausedScheduledSessionIds(T).empty());
    // The cooldown from a week ago is also over, so the panel offers a new break and names both
    // active routines.
    EXPECT_EQ(macRoutineBreakPanelState(store->activeBreak(), store->nextEligibleAt(), snapshot, std::nullopt, T),
              (MacRoutineBreakPanelState{MacRoutineBreakPanelState::Eligible{{"Study", "Writing"}}}));
    // Reconcile then drops the expired break from memory and from storage.
    store->reconcile(std::nullopt, T);
    EXPECT_FALSE(store->activeBreak());
    EXPECT_FALSE(defaults->value(MacRoutineBreakStore::activeBreakKey));
}

TEST_F(RoutineBreakStoreTest, AStoredValueThatCannotBeReadCountsAsNoBreakAndStaysUntilReplaced) {
    // One value is bytes that are not valid JSON; the other is a string rather than data. Neither
    // can be read as a break.
    for (const platform::UserDefaultsValue& unreadable :
         {platform::UserDefaultsValue(platform::Data{'{', 'x'}), platform::UserDefaultsValue(std::string("{}"))}) {
        defaults = std::make_shared<platform::InMemoryUserDefaults>();
        ASSERT_TRUE(defaults->set(std::string(MacRoutineBreakStore::activeBreakKey), unreadable));
        // A string where a number of milliseconds is expected.
        ASSERT_TRUE(defaults->set(std::string(MacRoutineBreakStore::nextEligibleAtKey), std::string("soon")));

        auto store = open();
        EXPECT_FALSE(store->activeBreak());
        EXPECT_FALSE(store->isBreakActive());
        EXPECT_FALSE(store->nextEligibleAt()) << "a value that is no number is no moment";
        // Opening the store neither deletes nor rewrites the unreadable value.
        EXPECT_EQ(defaults->value(MacRoutineBreakStore::activeBreakKey), unreadable);

        // Taking a break overwrites that value, and a store opened afterwards reads the new break.
        ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, T));
        EXPECT_TRUE(open()->activeBreak());
    }
}

TEST_F(RoutineBreakStoreTest, ABreakThatCannotBeStoredIsRefusedAndLeavesNothingBehind) {
    auto& memory = static_cast<platform::InMemoryUserDefaults&>(*defaults);
    auto store = open();
    // Writes start failing only after the store is opened, so loading succeeds and the failure
    // hits takeBreak.
    memory.failingWrites = platform::StorageError{"disk full"};

    EXPECT_FALSE(store->takeBreak(snapshot, std::nullopt, T));

    EXPECT_EQ(store->errorMessage(), error(MacRoutineBreakActionError::persistenceFailed));
    // Neither the break nor the cooldown is kept, in memory or in storage, so a failed save starts
    // no cooldown.
    EXPECT_FALSE(store->activeBreak());
    EXPECT_FALSE(store->nextEligibleAt());
    EXPECT_FALSE(defaults->value(MacRoutineBreakStore::activeBreakKey));
    EXPECT_FALSE(defaults->value(MacRoutineBreakStore::nextEligibleAtKey));
    // The storage error is logged exactly once, with its own text.
    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_NE(log->messages()[0].find("disk full"), std::string::npos);

    memory.failingWrites.reset();
    EXPECT_TRUE(store->takeBreak(snapshot, std::nullopt, T)) << "nothing half-stored blocks the next attempt";
}

TEST_F(RoutineBreakStoreTest, EndingABreakWhoseRemovalFailsEndsItAndLogsTheFailure) {
    auto& memory = static_cast<platform::InMemoryUserDefaults&>(*defaults);
    auto store = open();
    ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, T));
    memory.failingWrites = platform::StorageError{"read-only"};

    // Removing the stored break fails, yet the in-memory break is still cleared and the failure is
    // logged once with the storage error's text.
    store->endBreak();

    EXPECT_FALSE(store->activeBreak());
    EXPECT_FALSE(store->isBreakActive());
    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_NE(log->messages()[0].find("read-only"), std::string::npos);
}

TEST_F(RoutineBreakStoreTest, DeepWorkEndsARunningBreakButNotItsCooldown) {
    auto store = open();
    ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, T));
    store->reconcile(blockingSession(T + 60s), T + 120s);
    EXPECT_TRUE(store->activeBreak()) << "a session whose period has ended does not block";
    // A session running until T+1800s ends the break at once. The cooldown from T stays, and no
    // error message is set.
    store->reconcile(blockingSession(T + 1800s), T + 120s);
    EXPECT_FALSE(store->activeBreak());
    EXPECT_EQ(store->nextEligibleAt(), T + 3600s);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
}

TEST_F(RoutineBreakStoreTest, OnlyRoutinesActiveWhenTakenArePausedUnderTheirDisplayTitles) {
    // Starting at 10:05, this routine has not begun at T's 10:00, so it is not paused.
    auto evening = routine("late", "Evening");
    evening.startTimeHour = 10;
    evening.startTimeMinute = 5;
    auto inactive = routine("off", "Off");
    // A switched-off routine is not paused either.
    inactive.activated = false;
    // Routine b appears twice, two rest-type routines share the fixed Rest Routine title, and the
    // golden-hour type keeps its own name.
    const auto routines =
        snapshotOf({routine("b", "zeta"), routine("a", "Rest A", ScheduledWebsiteBlockingSessionType::restRoutine),
                    routine("c", "Rest B", ScheduledWebsiteBlockingSessionType::restRoutine),
                    routine("d", "Label", ScheduledWebsiteBlockingSessionType::goldenHour), evening, inactive,
                    routine("b", "zeta")});
    auto store = open();
    ASSERT_TRUE(store->takeBreak(routines, std::nullopt, T));
    // Ids are deduplicated and sorted, and they leave out the late and switched-off routines.
    EXPECT_EQ(store->activeBreak()->scheduledSessionIds, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Names are display titles, deduplicated and sorted, so the two rest routines give one Rest
    // Routine entry.
    EXPECT_EQ(store->activeBreak()->routineNames, (std::vector<std::string>{"Label", "Rest Routine", "zeta"}));
    // Six minutes in, all four are still paused.
    EXPECT_EQ(store->pausedScheduledSessionIds(T + 360s), (std::set<std::string>{"a", "b", "c", "d"}));
}

TEST_F(RoutineBreakStoreTest, EveryPublishedAssignmentAnnouncesAChange) {
    auto store = open();
    int announcements = 0;
    // Counts every objectWillChange notification the store sends.
    auto token = store->objectWillChange().sink([&](std::monostate) { ++announcements; });
    ASSERT_FALSE(store->takeBreak(snapshotOf({}), std::nullopt, T));  // clears, then sets the message
    EXPECT_EQ(announcements, 2);
    store->endBreak();  // the break and the message, even though both were already absent
    EXPECT_EQ(announcements, 4);
}

TEST(RoutineDisplayTitle, FixedTitlesForThreeTypesOtherwiseTheName) {
    using Type = ScheduledWebsiteBlockingSessionType;
    const std::pair<std::optional<Type>, std::string> cases[] = {
        {Type::restRoutine, "Rest Routine"},
        {Type::workdayRoutine, "Workday Routine"},
        {Type::permanentRoutine, "Permanent Routine"},
        {Type::windDown, "Own name"},
        {std::nullopt, "Own name"},
    };
    // Only the rest, workday and permanent types get fixed titles. Other types, and no type, fall
    // back to the routine's own name.
    for (const auto& [type, title] : cases) EXPECT_EQ(routineDisplayTitle(routine("r", "Own name", type)), title);
}

TEST(MacRoutineBreakPanelState, TheFirstRuleThatAppliesDecides) {
    using State = MacRoutineBreakPanelState;
    // A break from T to T+600s, given in epoch milliseconds as the store would hold it.
    const MacRoutineBreak running{"id", {"r1"}, {"Study"}, epochMilliseconds(T), epochMilliseconds(T + 600s)};
    // Two active routines share the name Study, and the Eligible state lists it once.
    const auto routines = snapshotOf({routine("r1", "Study"), routine("r2", "Study")});
    const auto focus = blockingSession(T + 60s);
    struct Case {
        const char* what;
        std::optional<MacRoutineBreak> activeBreak;
        std::optional<platform::Instant> nextEligibleAt;
        WebsiteBlockingSnapshot snapshot;
        std::optional<FocusSession> session;
        platform::Instant now;
        State expected;
    };
    // The rows show the order of precedence: Deep Work, then a running break, then the cooldown,
    // then whether any routine is active. The break stops counting at T+600s, and a nextEligibleAt
    // equal to now already allows a break. A missing nextEligibleAt means no cooldown, and a
    // session whose period ends at now no longer counts as Deep Work.
    const Case cases[] = {
        {"Deep Work, even during a break",
         running,
         T + 3600s,
         routines,
         focus,
         T + 30s,
         {State::UnavailableDuringDeepWork{}}},
        {"a running break", running, T + 3600s, routines, std::nullopt, T + 599s, {State::Active{running}}},
        {"the cooldown after it", running, T + 3600s, routines, std::nullopt, T + 600s, {State::Cooldown{T + 3600s}}},
        {"eligible once the cooldown passed", std::nullopt, T, routines, std::nullopt, T, {State::Eligible{{"Study"}}}},
        {"hidden without an active routine",
         std::nullopt,
         std::nullopt,
         snapshotOf({}),
         std::nullopt,
         T,
         {State::Hidden{}}},
        {"Deep Work that ended", std::nullopt, std::nullopt, routines, focus, T + 60s, {State::Eligible{{"Study"}}}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(macRoutineBreakPanelState(testCase.activeBreak, testCase.nextEligibleAt, testCase.snapshot,
                                            testCase.session, testCase.now),
                  testCase.expected)
            << testCase.what;
    }
}

}  // namespace
}  // namespace tidewell
