/*
 * Tests DemoAccount through its query values and mutations, decoding most values with the app's
 * own decoders. A fixture opens an account from a data file in a temporary folder, on a manual
 * clock set to demoDayStart, and keeps the seeded query values so tests can tell a seeded account
 * from a changed one. Parameterised suites run tables of successful mutations, refusals and period
 * ends. Other tests reopen the file to prove what was kept. Others write misshapen or oversized
 * files and expect them set aside whole, with a log line naming the field.
 */
#include "DemoAccount.h"
#include "DemoDay.h"
#include "DocumentLimits.h"
#include "TimeLimits.h"
#include "account/MacReleasePolicy.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingUserSettings.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "blocking/records/WebsiteFilter.h"
#include "platform/foundation/JsonDecoder.h"
#include "support/TemporaryFolder.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>

namespace tidewell::localdeployment {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Query names used across tests; mutations' changed-query lists are compared against these exact
// strings.
constexpr auto focusSessionQuery = "focus_sessions:getFocusSession";
constexpr auto focusStatsQuery = "user_settings:getCurrentFocusStats";
constexpr auto blocklistsQuery = "blocked_lists:getBlocklists";
constexpr auto routinesQuery = "scheduled_sessions:getScheduledSessions";
constexpr auto settingsQuery = "user_settings:getUserSettings";

// Reads the whole file as text; a missing file reads as empty.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class DemoAccountTest : public ::testing::Test {
protected:
    // Each call opens a new account on the same data file, clock and log sink, so reassigning
    // account acts as a restart.
    std::unique_ptr<DemoAccount> open() {
        return DemoAccount::open(dataFile, clock, platform::Logger("test", "DemoAccount", log));
    }

    // Decodes a query's value as the app does.
    template <class T>
    T read(const std::string& query) const {
        // A missing value is recorded as a failure and decoded as null, so the test goes on with
        // T{} instead of crashing.
        std::optional<nlohmann::json> value = account->queryValue(query);
        EXPECT_TRUE(value.has_value()) << query;
        platform::Decoded<T> decoded = platform::decodeJson<T>(value.value_or(nullptr));
        EXPECT_TRUE(decoded.has_value()) << query << ": " << value.value_or(nullptr).dump();
        return decoded.value_or(T{});
    }

    // Yields a default-constructed FocusSession when the query holds none.
    FocusSession session() const {
        return read<std::optional<FocusSession>>(focusSessionQuery).value_or(FocusSession{});
    }

    // Dereferences unchecked, so a listed query without a value would crash the test.
    std::map<std::string, nlohmann::json> allQueryValues() const {
        std::map<std::string, nlohmann::json> values;
        for (const std::string& query : DemoAccount::queryNames()) values[query] = *account->queryValue(query);
        return values;
    }

    // A refused mutation records a failure with its error and yields no changed queries.
    std::vector<std::string> run(const std::string& function, const nlohmann::json& arguments = nullptr) {
        auto changed = account->runMutation(function, arguments);
        EXPECT_TRUE(changed.has_value()) << function << ": " << (changed ? "" : changed.error());
        return changed.value_or(std::vector<std::string>{});
    }

    // Keeps a change staged outside a mutation, as the deployment keeps it.
    std::vector<std::string> keep(std::vector<std::string> changed) {
        // Staged changes reach the file only through writeStaged; the list is passed through so a
        // caller can check it inline.
        EXPECT_TRUE(account->writeStaged().has_value());
        return changed;
    }

    // The id returned is what later mutations must send as "sessionId".
    std::string createSession() {
        run("focus_sessions:createFocusSession");
        return session().id;
    }

    // Keeps `text` as the data file and opens it again: the file is set aside
    // whole, a seeded account takes its place, and a line names `named`.
    void expectSetAsideNaming(const std::string& text, const std::string& named) {
        std::ofstream(dataFile, std::ios::trunc) << text;

        // Opening is what sets the file aside and seeds a new one in its place.
        account = open();

        EXPECT_EQ(allQueryValues(), seeded) << named;
        std::vector<std::filesystem::path> setAside;
        // Everything in the data file's folder other than the data file counts as set aside, so
        // the folder must hold nothing else beforehand.
        for (const auto& entry : std::filesystem::directory_iterator(dataFile.parent_path())) {
            if (entry.path() != dataFile) setAside.push_back(entry.path());
        }
        ASSERT_EQ(setAside.size(), 1u) << named;
        // Compared byte for byte: the set-aside copy must be neither rewritten nor cut.
        EXPECT_TRUE(readFile(setAside[0]) == text) << named;
        EXPECT_THAT(log->messages(), ::testing::Contains(HasSubstr(named)));
        // Removed so that the next call again finds exactly one set-aside file.
        std::filesystem::remove(setAside[0]);
    }

    // Members initialise in declaration order: open() needs folder, dataFile, clock and log before
    // account, and seeded reads account, so it comes last.
    tidewell::testing::TemporaryFolder folder;
    std::filesystem::path dataFile = folder / "build" / "demo-account.json";
    // Moves only when a test advances it, so every period and statistic is computed from known
    // times.
    platform::ManualClock clock{demoDayStart};
    // Collects every log line so tests can check what was, or was not, logged.
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<DemoAccount> account = open();
    // A freshly seeded account's values, against which accounts reopened from set-aside files are
    // compared.
    const std::map<std::string, nlohmann::json> seeded = allQueryValues();
};

// Every seeded query must decode with the app's types; value() on the optional ones fails the test
// when the seeded account holds none.
TEST_F(DemoAccountTest, SeedsAnAccountThatTheAppsDecodersRead) {
    EXPECT_EQ(read<std::optional<FocusSession>>(focusSessionQuery), std::nullopt);

    const auto filters = read<std::vector<WebsiteFilter>>("filters:getFilters");
    const auto blocklists = read<std::optional<std::vector<WebsiteBlocklist>>>(blocklistsQuery).value();
    const auto routines = read<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(routinesQuery).value();
    const auto settings = read<std::optional<WebsiteBlockingUserSettings>>(settingsQuery).value();
    const auto policy = read<std::optional<MacReleasePolicy>>("downloads:getMacReleasePolicy").value();

    // At least two, because later tests refer to the first and second blocklists.
    ASSERT_GE(blocklists.size(), 2u);
    EXPECT_THAT(filters.front().urls, ::testing::Contains("instagram.com"));
    // A blocklist carries copies of the filters it selects, as the backend sends them.
    EXPECT_EQ(blocklists.front().filters.size(), blocklists.front().selectedFilters.size());
    // The seeded routines must cover at least three distinct types, with a missing type counting
    // as one.
    std::set<std::optional<ScheduledWebsiteBlockingSessionType>> routineTypes;
    for (const auto& routine : routines) {
        routineTypes.insert(routine.type);
        EXPECT_EQ(routine.blocklists.size(), routine.blocklistIds.size()) << routine.name;
    }
    EXPECT_GE(routineTypes.size(), 3u);
    EXPECT_EQ(settings.hasCompletedOnboarding, true);
    EXPECT_EQ(settings.timezone, "Europe/London");
    EXPECT_EQ(policy.updateState("1", true), MacUpdateState::current);

    const nlohmann::json stats = *account->queryValue(focusStatsQuery);
    for (const char* key : {"dailyMinutes", "weeklyMinutes", "yearlyMinutes"}) EXPECT_TRUE(stats[key].is_number());
    EXPECT_EQ(stats["timezone"], "Europe/London");
    // An unknown query has no value at all, not an empty one.
    EXPECT_EQ(account->queryValue("focus_sessions:noSuchQuery"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(dataFile));
}

// The first create reports the session query; the second reports nothing and leaves the session
// identical, id included.
TEST_F(DemoAccountTest, CreatingASessionMakesAnIdleCountdownOnceAndNeverReplacesIt) {
    EXPECT_THAT(run("focus_sessions:createFocusSession"), ElementsAre(focusSessionQuery));
    const FocusSession created = session();
    EXPECT_FALSE(created.id.empty());
    EXPECT_EQ(created.state, FocusSessionState::idle);
    EXPECT_EQ(created.timerMode, TimerMode::countdown);
    EXPECT_EQ(created.periodStartTime, std::nullopt);

    EXPECT_THAT(run("focus_sessions:createFocusSession"), IsEmpty());
    EXPECT_EQ(session(), created);
}

// Each case starts from a session 20 minutes into a 25-minute countdown.
struct MutationCase {
    // Used as the test's name, so it must be unique and made of letters and digits.
    std::string description;
    std::string function;
    nlohmann::json arguments;  // "sessionId" is filled in
    // Compared in any order with what runMutation reports.
    std::vector<std::string> changedQueries;
    std::function<void(const FocusSession& session, const DemoAccount& account)> expect;
};

class DemoAccountMutationTest : public DemoAccountTest, public ::testing::WithParamInterface<MutationCase> {};

// The time every MutationCase runs at: ChangesTheQueriesItNames advances the clock 20 minutes
// after starting its countdown.
const platform::Clock::TimePoint now = demoDayStart + 20min;

// Instants travel as epoch milliseconds in doubles; a millisecond is exact enough.
MATCHER_P(IsAt, time, "") {
    // The expected time is first cast to Instant's own duration, and the difference must be under
    // 1e-3 of its ticks; an empty optional never matches.
    return arg.has_value() &&
           std::abs((*arg - std::chrono::time_point_cast<platform::Instant::duration>(platform::Clock::TimePoint(time)))
                        .count()) < 1e-3;
}

const MutationCase mutationCases[] = {
    {"SetsTheTimerMode",
     "focus_sessions:updateFocusSessionTimerMode",
     {{"timerMode", "count_up"}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) { EXPECT_EQ(session.timerMode, TimerMode::countUp); }},
    {"StartsACountdownNowEndingAfterItsDuration",
     "focus_sessions:startWorkSession",
     {{"countDownDurationMinutes", 50.0}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) {
         EXPECT_EQ(session.state, FocusSessionState::focus);
         // The new period starts when the mutation runs, not when the first countdown started, and
         // ends at its start plus the minutes sent: now + 50min.
         EXPECT_THAT(session.periodStartTime, IsAt(now));
         EXPECT_THAT(session.periodEndTime, IsAt(now + 50min));
     }},
    {"StartsACountUpNowEndingAtItsLimit",
     "focus_sessions:startWorkSession",
     {{"countUpLimitMinutes", 90.0}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) {
         EXPECT_EQ(session.state, FocusSessionState::focus);
         EXPECT_THAT(session.periodStartTime, IsAt(now));
         EXPECT_THAT(session.periodEndTime, IsAt(now + 90min));
     }},
    {"StartsABreak",
     "focus_sessions:startBreakSession",
     {{"durationMinutes", 5.0}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) {
         EXPECT_EQ(session.state, FocusSessionState::breakSession);
         EXPECT_THAT(session.periodStartTime, IsAt(now));
         EXPECT_THAT(session.periodEndTime, IsAt(now + 5min));
     }},
    {"EndsThePeriodWhenIdle",
     "focus_sessions:updateFocusSession",
     {{"sessionState", "idle"}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount& account) {
         EXPECT_EQ(session.state, FocusSessionState::idle);
         EXPECT_EQ(session.periodStartTime, std::nullopt);
         EXPECT_EQ(session.periodEndTime, std::nullopt);
         // Without recordFocusEvent, the daily minutes stay at the 50 that
         // RecordsTheFocusedMinutes builds on.
         EXPECT_EQ((*account.queryValue(focusStatsQuery))["dailyMinutes"], 50);
     }},
    {"RecordsTheFocusedMinutes",
     "focus_sessions:updateFocusSession",
     {{"sessionState", "idle"}, {"recordFocusEvent", true}},
     {focusSessionQuery, focusStatsQuery},
     [](const FocusSession&, const DemoAccount& account) {
         // With the event recorded, the 20 minutes run so far are credited: daily 50 + 20 = 70,
         // and weekly grows by the same 20 to 330.
         const nlohmann::json stats = *account.queryValue(focusStatsQuery);
         EXPECT_EQ(stats["dailyMinutes"], 70);
         EXPECT_EQ(stats["weeklyMinutes"], 330);
     }},
    {"MovesThePeriodsEndInEpochMilliseconds",
     "focus_sessions:updateFocusSession",
     {{"sessionState", "focus"}, {"periodEndTime", 1'798'000'000'500.0}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) {
         // A session already focusing keeps its period's start at demoDayStart; only the end
         // moves, to the exact millisecond sent.
         EXPECT_THAT(session.periodStartTime, IsAt(demoDayStart));
         EXPECT_EQ(session.periodEndTime, platform::instantFromEpochMilliseconds(1'798'000'000'500.0));
     }},
    {"NeverKeepsAnEndBeforeThePeriodsStart",
     "focus_sessions:updateFocusSession",
     {{"sessionState", "break"}, {"periodEndTime", 1'797'238'800'000.0 + 60'000.0}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) {
         // Moving to a break starts a new period at now; the end sent does not follow that start,
         // so none is kept.
         EXPECT_EQ(session.state, FocusSessionState::breakSession);
         EXPECT_THAT(session.periodStartTime, IsAt(now));
         EXPECT_EQ(session.periodEndTime, std::nullopt);
     }},
    {"SetsTheSessionsBlocklists",
     "focus_sessions:updateFocusSessionBlocklists",
     {{"blocklistIds", {"blocklist_evening", "blocklist_deep_work"}}},
     {focusSessionQuery},
     [](const FocusSession& session, const DemoAccount&) {
         // The order sent is the order kept.
         EXPECT_THAT(session.blocklistIds, ElementsAre("blocklist_evening", "blocklist_deep_work"));
     }},
};

TEST_P(DemoAccountMutationTest, ChangesTheQueriesItNames) {
    const std::string sessionId = createSession();
    run("focus_sessions:startWorkSession", {{"sessionId", sessionId}, {"countDownDurationMinutes", 25.0}});
    clock.advance(20min);
    const MutationCase& mutation = GetParam();
    nlohmann::json arguments = mutation.arguments;
    // The real session id is filled in here, so the table does not depend on the id the account
    // generates.
    arguments["sessionId"] = sessionId;

    EXPECT_THAT(run(mutation.function, arguments), ::testing::UnorderedElementsAreArray(mutation.changedQueries));
    mutation.expect(session(), *account);
}

// Cases are named by their description.
INSTANTIATE_TEST_SUITE_P(FocusSession, DemoAccountMutationTest, ::testing::ValuesIn(mutationCases),
                         [](const auto& testCase) { return testCase.param.description; });

// Arguments for the seeded routine_wind_down, which later tests find at index 2 of the routines;
// the padded name checks that names are stored as sent.
nlohmann::json routineArguments() {
    return {{"scheduledSessionId", "routine_wind_down"},
            {"name", "  Lights out  "},
            {"activated", true},
            {"isPermanent", false},
            {"startTimeHour", 22.0},
            {"startTimeMinute", 15.0},
            {"endTimeHour", 6.0},
            {"endTimeMinute", 0.0},
            {"repeatOn", {"friday", "saturday"}},
            {"blocklistIds", {"blocklist_deep_work"}},
            {"type", "rest_routine"}};
}

TEST_F(DemoAccountTest, SavesARoutineWithTheBlocklistsItNames) {
    // Only the routines query changes.
    EXPECT_THAT(run("scheduled_sessions:updateScheduledSession", routineArguments()), ElementsAre(routinesQuery));

    const auto routines = read<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(routinesQuery).value();
    auto saved = std::ranges::find(routines, "routine_wind_down", &ScheduledWebsiteBlockingSession::id);
    ASSERT_NE(saved, routines.end());
    EXPECT_EQ(saved->name, "  Lights out  ");
    EXPECT_EQ(saved->type, ScheduledWebsiteBlockingSessionType::restRoutine);
    EXPECT_EQ(saved->activated, true);
    // Hours and minutes arrive as doubles and are read back as whole numbers.
    EXPECT_EQ(std::tuple(saved->startTimeHour, saved->startTimeMinute, saved->endTimeHour, saved->endTimeMinute),
              std::tuple(22, 15, 6, 0));
    EXPECT_THAT(saved->repeatOn, ElementsAre(WebsiteBlockingWeekday::friday, WebsiteBlockingWeekday::saturday));
    // The routine's blocklists are filled in from blocklistIds, one copy per identifier.
    ASSERT_EQ(saved->blocklists.size(), 1u);
    EXPECT_EQ(saved->blocklists[0].id, "blocklist_deep_work");

    // Saving again without "type" removes the field rather than keeping the earlier one.
    nlohmann::json untyped = routineArguments();
    untyped.erase("type");
    run("scheduled_sessions:updateScheduledSession", untyped);
    EXPECT_FALSE((*account->queryValue(routinesQuery))[2].contains("type"));
}

TEST_F(DemoAccountTest, SavesABlocklistAndTheRoutinesCopiesOfIt) {
    // Routines carry copies of the blocklists they name, so changing a blocklist also reports the
    // routines query.
    EXPECT_THAT(run("blocked_lists:updateBlocklist", {{"blocklistId", "blocklist_deep_work"},
                                                      {"name", "Heads down"},
                                                      {"urls", {"news.ycombinator.com"}},
                                                      {"selectedFilters", nlohmann::json::array()}}),
                UnorderedElementsAre(blocklistsQuery, routinesQuery));

    const auto blocklists = read<std::optional<std::vector<WebsiteBlocklist>>>(blocklistsQuery).value();
    EXPECT_EQ(blocklists[1].name, "Heads down");
    EXPECT_THAT(blocklists[1].urls, ElementsAre("news.ycombinator.com"));
    EXPECT_THAT(blocklists[1].filters, IsEmpty());
    const auto routines = read<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(routinesQuery).value();
    // The first routine's first copy now equals the saved blocklist, which is second among the
    // blocklists.
    EXPECT_EQ(routines[0].blocklists[0], blocklists[1]);
}

TEST_F(DemoAccountTest, ANewUsersSetupIsLeftToTheWebsiteAndFinishedThereOnce) {
    account = DemoAccount::startNew(clock, platform::Logger("test", "DemoAccount", log));
    const std::map<std::string, nlohmann::json> before = allQueryValues();
    const auto unfinished = read<std::optional<WebsiteBlockingUserSettings>>(settingsQuery).value();
    EXPECT_EQ(unfinished.accountSetupStatus, std::nullopt);
    EXPECT_EQ(unfinished.hasCompletedOnboarding, false);
    EXPECT_THAT(read<std::optional<std::vector<WebsiteBlocklist>>>(blocklistsQuery).value(), IsEmpty());

    // Provisioning through the app changes nothing; setup comes only from stageWebOnboarding.
    EXPECT_THAT(run("user_settings:ensureOnboardingProvisioned"), IsEmpty());
    EXPECT_EQ(allQueryValues(), before);

    // Setup changes blocklists, routines and settings together; a second call finds it finished
    // and changes nothing.
    EXPECT_THAT(keep(account->stageWebOnboarding()),
                UnorderedElementsAre(blocklistsQuery, routinesQuery, settingsQuery));
    const auto finished = read<std::optional<WebsiteBlockingUserSettings>>(settingsQuery).value();
    EXPECT_EQ(finished.accountSetupStatus, "complete");
    EXPECT_EQ(finished.hasCompletedOnboarding, true);
    const auto routines = read<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(routinesQuery).value();
    ASSERT_FALSE(routines.empty());
    EXPECT_FALSE(routines[0].blocklists.empty());
    EXPECT_THAT(keep(account->stageWebOnboarding()), IsEmpty());
}

// A first demo must not start blocking, and refusing to quit, because it
// happens to run within a routine's hours.
TEST_F(DemoAccountTest, NoRoutineOfASeededOrNewlySetUpAccountBlocksUntilTheUserTurnsItOn) {
    // The swaps run stageWebOnboarding on the new user's account, then put the seeded one back;
    // the loop reads the seeded account first, swaps, then reads the newly set-up one.
    std::unique_ptr<DemoAccount> newUser = DemoAccount::startNew(clock, platform::Logger("test", "DemoAccount", log));
    account.swap(newUser);
    keep(account->stageWebOnboarding());
    account.swap(newUser);
    for (const char* which : {"seeded", "newly set up"}) {
        WebsiteBlockingSnapshot snapshot;
        snapshot.blocklists = read<std::optional<std::vector<WebsiteBlocklist>>>(blocklistsQuery).value();
        snapshot.scheduledSessions =
            read<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(routinesQuery).value();
        snapshot.timezone = read<std::optional<WebsiteBlockingUserSettings>>(settingsQuery).value().timezone;
        ASSERT_FALSE(snapshot.scheduledSessions.empty()) << which;
        // Within the morning's, the afternoon's and the evening's hours of a Monday.
        for (const auto sinceNine : {1h, 6h, 13h}) {
            const auto now = std::chrono::time_point_cast<platform::Instant::duration>(demoDayStart + sinceNine);
            // With no focus session, only routines could make a blocklist active, and none may.
            EXPECT_THAT(activeBlocklistIds(std::nullopt, snapshot, now, {}), IsEmpty())
                << which << " account, " << sinceNine.count() << " h after nine";
        }
        account.swap(newUser);
    }
}

TEST_F(DemoAccountTest, ANewUsersSessionMadeBeforeSetupBlocksTheirOwnBlocklistAfterIt) {
    // These lambdas read whatever account currently holds, so they follow each reassignment.
    const auto blocklistsNow = [this] {
        return read<std::optional<std::vector<WebsiteBlocklist>>>(blocklistsQuery).value();
    };
    const auto routinesNow = [this] {
        return read<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(routinesQuery).value();
    };
    // Reopens the seeded file to collect every blocklist and routine id of the set-up user.
    account = open();
    std::set<std::string> setUpIds;
    for (const auto& blocklist : blocklistsNow()) setUpIds.insert(blocklist.id);
    for (const auto& routine : routinesNow()) setUpIds.insert(routine.id);

    account = DemoAccount::startNew(clock, platform::Logger("test", "DemoAccount", log));
    createSession();
    EXPECT_THAT(session().blocklistIds, IsEmpty());
    // The session query is reported too, because setup gives the session a blocklist.
    EXPECT_THAT(keep(account->stageWebOnboarding()),
                UnorderedElementsAre(focusSessionQuery, blocklistsQuery, routinesQuery, settingsQuery));

    const auto blocklists = blocklistsNow();
    ASSERT_FALSE(blocklists.empty());
    EXPECT_THAT(session().blocklistIds, ElementsAre(blocklists.front().id));
    // The app keeps application choices by blocklist, on a machine both users may share.
    for (const auto& blocklist : blocklists) EXPECT_FALSE(setUpIds.contains(blocklist.id)) << blocklist.id;
    // Each new routine names only blocklists of the new setup.
    for (const auto& routine : routinesNow()) {
        EXPECT_FALSE(setUpIds.contains(routine.id)) << routine.id;
        for (const auto& id : routine.blocklistIds)
            EXPECT_TRUE(std::ranges::any_of(blocklists, [&](const auto& each) { return each.id == id; })) << id;
    }
}

struct RefusalCase {
    std::string description;
    std::string function;
    nlohmann::json arguments;  // a "sessionId" of null is replaced by the session's
    // Only a substring of the error is required.
    std::string error;
};

class DemoAccountRefusalTest : public DemoAccountTest, public ::testing::WithParamInterface<RefusalCase> {};

// The routine_wind_down arguments with one key replaced or added.
nlohmann::json routineWith(const std::string& key, nlohmann::json value) {
    nlohmann::json arguments = routineArguments();
    arguments[key] = std::move(value);
    return arguments;
}

// An otherwise valid update of the seeded blocklist_evening, with one key replaced.
nlohmann::json blocklistWith(const std::string& key, nlohmann::json value) {
    nlohmann::json arguments = {{"blocklistId", "blocklist_evening"},
                                {"name", "Evening"},
                                {"urls", nlohmann::json::array()},
                                {"selectedFilters", nlohmann::json::array()}};
    arguments[key] = std::move(value);
    return arguments;
}

// One value more than a list may hold, each naming what the account has.
nlohmann::json overTheListLimit(const std::string& value) {
    // The expected errors show maximumArrayValues is 8192, so this list holds 8193 copies.
    return std::vector<std::string>(DocumentLimits::maximumArrayValues + 1, value);
}

// A break's arguments with as many more as make one more field than an object may hold.
nlohmann::json argumentsOverTheFieldLimit() {
    // Adds extra0, extra1 and so on while the object has no more fields than maximumObjectFields:
    // from 2 fields it stops at 1025, after extra1022.
    nlohmann::json arguments = {{"sessionId", nullptr}, {"durationMinutes", 5.0}};
    for (std::size_t index = 0; arguments.size() <= DocumentLimits::maximumObjectFields; ++index)
        arguments["extra" + std::to_string(index)] = true;
    return arguments;
}

// Each case runs through SaysWhyAndChangesNothing against a newly created session; the list-limit
// cases send repeats of one valid identifier, so only the count can be refused.
const RefusalCase refusalCases[] = {
    {"UnknownFunction", "focus_sessions:deleteEverything", nlohmann::json::object(),
     "Could not find public function for 'focus_sessions:deleteEverything'"},
    {"ArgumentsThatAreNoObject", "focus_sessions:startBreakSession", nlohmann::json::array({1}),
     "The arguments must be an object"},
    {"MissingSession",
     "focus_sessions:startBreakSession",
     {{"durationMinutes", 5.0}},
     "\"sessionId\" must be a string"},
    {"UnknownSession",
     "focus_sessions:startBreakSession",
     {{"sessionId", "elsewhere"}, {"durationMinutes", 5.0}},
     "No focus session has the identifier \"elsewhere\""},
    {"UnexpectedArgument",
     "focus_sessions:startBreakSession",
     {{"sessionId", nullptr}, {"durationMinutes", 5.0}, {"snooze", true}},
     "Unexpected argument \"snooze\""},
    {"ZeroMinutes",
     "focus_sessions:startBreakSession",
     {{"sessionId", nullptr}, {"durationMinutes", 0.0}},
     "\"durationMinutes\" must be a whole number of minutes from 1 to 1440"},
    {"FractionalMinutes",
     "focus_sessions:startWorkSession",
     {{"sessionId", nullptr}, {"countDownDurationMinutes", 2.5}},
     "whole number of minutes"},
    {"MinutesAsText",
     "focus_sessions:startWorkSession",
     {{"sessionId", nullptr}, {"countDownDurationMinutes", "25"}},
     "\"countDownDurationMinutes\" must be a finite number"},
    {"TaggedInteger",
     "focus_sessions:startBreakSession",
     {{"sessionId", nullptr}, {"durationMinutes", {{"$integer", "GQAAAAAAAAA="}}}},
     "must be a finite number"},
    {"UnknownTimerMode",
     "focus_sessions:updateFocusSessionTimerMode",
     {{"sessionId", nullptr}, {"timerMode", "sideways"}},
     "\"timerMode\" must be \"countdown\" or \"count_up\""},
    {"UnknownState",
     "focus_sessions:updateFocusSession",
     {{"sessionId", nullptr}, {"sessionState", "breakSession"}},
     "\"sessionState\" must be \"idle\", \"focus\" or \"break\""},
    {"FalseIsNeverSentAsAFlagButMustBeABoolean",
     "focus_sessions:updateFocusSession",
     {{"sessionId", nullptr}, {"sessionState", "idle"}, {"recordFocusEvent", "yes"}},
     "\"recordFocusEvent\" must be a boolean"},
    {"UnknownBlocklistForTheSession",
     "focus_sessions:updateFocusSessionBlocklists",
     {{"sessionId", nullptr}, {"blocklistIds", {"blocklist_evening", "nowhere"}}},
     "No blocklist has the identifier \"nowhere\""},
    {"BlocklistIdsWithANumber",
     "focus_sessions:updateFocusSessionBlocklists",
     {{"sessionId", nullptr}, {"blocklistIds", {"blocklist_evening", 3}}},
     "\"blocklistIds\" must be a list of strings"},
    {"RoutineHourPastTheDay", "scheduled_sessions:updateScheduledSession", routineWith("endTimeHour", 24.0),
     "\"endTimeHour\" must be a whole number from 0 to 23"},
    {"RoutineOnNoWeekday", "scheduled_sessions:updateScheduledSession", routineWith("repeatOn", {"funday"}),
     "\"repeatOn\" holds \"funday\", which is no weekday"},
    {"RoutineOfNoType", "scheduled_sessions:updateScheduledSession", routineWith("type", "nap"),
     "\"type\" \"nap\" is no routine type"},
    {"UnknownRoutine", "scheduled_sessions:updateScheduledSession", routineWith("scheduledSessionId", "routine_x"),
     "No routine has the identifier \"routine_x\""},
    {"BlankRoutineName", "scheduled_sessions:updateScheduledSession", routineWith("name", "   "),
     "A routine's name must not be blank"},
    {"RoutineWithoutActivation", "scheduled_sessions:updateScheduledSession", routineWith("activated", nullptr),
     "\"activated\" must be a boolean"},
    {"BlankBlocklistName",
     "blocked_lists:updateBlocklist",
     {{"blocklistId", "blocklist_evening"},
      {"name", ""},
      {"urls", nlohmann::json::array()},
      {"selectedFilters", nlohmann::json::array()}},
     "A blocklist's name must not be blank"},
    {"UnknownFilter",
     "blocked_lists:updateBlocklist",
     {{"blocklistId", "blocklist_evening"},
      {"name", "Evening"},
      {"urls", nlohmann::json::array()},
      {"selectedFilters", {"filter_x"}}},
     "No filter has the identifier \"filter_x\""},
    {"ArgumentsForAFunctionWithout",
     "user_settings:ensureOnboardingProvisioned",
     {{"force", true}},
     "Unexpected argument \"force\""},
    // A real deployment's limits, for every list a mutation stores, checked
    // before repeats are dropped, as a real deployment checks what it is sent.
    {"SitesOverTheListLimit", "blocked_lists:updateBlocklist", blocklistWith("urls", overTheListLimit("example.com")),
     "\"urls\" holds 8193 values; a list holds at most 8192."},
    {"FiltersOverTheListLimit", "blocked_lists:updateBlocklist",
     blocklistWith("selectedFilters", overTheListLimit("filter_news")),
     "\"selectedFilters\" holds 8193 values; a list holds at most 8192."},
    {"WeekdaysOverTheListLimit", "scheduled_sessions:updateScheduledSession",
     routineWith("repeatOn", overTheListLimit("monday")), "\"repeatOn\" holds 8193 values; a list holds at most 8192."},
    {"RoutineBlocklistsOverTheListLimit", "scheduled_sessions:updateScheduledSession",
     routineWith("blocklistIds", overTheListLimit("blocklist_evening")),
     "\"blocklistIds\" holds 8193 values; a list holds at most 8192."},
    {"SessionBlocklistsOverTheListLimit",
     "focus_sessions:updateFocusSessionBlocklists",
     {{"sessionId", nullptr}, {"blocklistIds", overTheListLimit("blocklist_evening")}},
     "\"blocklistIds\" holds 8193 values; a list holds at most 8192."},
    {"ArgumentsOverTheFieldLimit", "focus_sessions:startBreakSession", argumentsOverTheFieldLimit(),
     "The argument object has 1025 fields; an object has at most 1024."},
    {"BlocklistOverTheDocumentLimit", "blocked_lists:updateBlocklist",
     blocklistWith("urls", std::vector<std::string>(DocumentLimits::maximumArrayValues, std::string(125, 'a'))),
     "\"urls\" makes the blocklist \"blocklist_evening\" 1048650 bytes long; a document is at most 1048576 bytes "
     "(1 MiB)."},
};

// A session is created first so that cases naming one reach the checks past the session lookup.
TEST_P(DemoAccountRefusalTest, SaysWhyAndChangesNothing) {
    const std::string sessionId = createSession();
    const RefusalCase& refusal = GetParam();
    nlohmann::json arguments = refusal.arguments;
    // Only an explicit null is replaced: MissingSession omits the key, and UnknownSession keeps
    // its own string.
    if (arguments.is_object() && arguments.contains("sessionId") && arguments["sessionId"].is_null()) {
        arguments["sessionId"] = sessionId;
    }
    // Both the query values and the file's bytes are captured, so a refusal that changed memory or
    // disk fails.
    const auto before = allQueryValues();
    const std::string storedBefore = readFile(dataFile);

    auto outcome = account->runMutation(refusal.function, arguments);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_THAT(outcome.error(), HasSubstr(refusal.error));
    EXPECT_EQ(allQueryValues(), before);
    EXPECT_EQ(readFile(dataFile), storedBefore);
}

INSTANTIATE_TEST_SUITE_P(BadArguments, DemoAccountRefusalTest, ::testing::ValuesIn(refusalCases),
                         [](const auto& testCase) { return testCase.param.description; });

// Every time a mutation takes, given one the account could not keep: past
// what its timer can be set for, before 1970, or no finite number. Each is
// refused naming its field.
std::vector<RefusalCase> timeRefusalCases() {
    struct TimeField {
        std::string description;
        std::string function;
        nlohmann::json arguments;  // the others the function takes
        std::string key;
    };
    // Eight time fields across four functions; the routine fields start from the full routine
    // arguments.
    const TimeField fields[] = {
        {"PeriodEnd",
         "focus_sessions:updateFocusSession",
         {{"sessionId", nullptr}, {"sessionState", "focus"}},
         "periodEndTime"},
        {"Countdown", "focus_sessions:startWorkSession", {{"sessionId", nullptr}}, "countDownDurationMinutes"},
        {"CountUpLimit", "focus_sessions:startWorkSession", {{"sessionId", nullptr}}, "countUpLimitMinutes"},
        {"Break", "focus_sessions:startBreakSession", {{"sessionId", nullptr}}, "durationMinutes"},
        {"RoutineStartHour", "scheduled_sessions:updateScheduledSession", routineArguments(), "startTimeHour"},
        {"RoutineStartMinute", "scheduled_sessions:updateScheduledSession", routineArguments(), "startTimeMinute"},
        {"RoutineEndHour", "scheduled_sessions:updateScheduledSession", routineArguments(), "endTimeHour"},
        {"RoutineEndMinute", "scheduled_sessions:updateScheduledSession", routineArguments(), "endTimeMinute"},
    };
    // Eleven values crossed with the eight fields give 88 cases; 9'223'372'036'855 is one
    // millisecond past the 9223372036854 that the periodEndTime error names as the latest.
    const std::pair<std::string, nlohmann::json> values[] = {
        {"Largest", 1e308},
        {"PastNanosecondsSince1970", 9.3e18},
        {"PastMillisecondsOfTheClock", 9.22e15},
        {"OneMillisecondPastTheLatest", 9'223'372'036'855.0},
        {"Negative", -1.0},
        {"JustBefore1970", -0.001},
        {"NotANumber", std::numeric_limits<double>::quiet_NaN()},
        {"Infinite", std::numeric_limits<double>::infinity()},
        {"NegativeInfinite", -std::numeric_limits<double>::infinity()},
        // As the wire form tags a float it has no JSON number for (NaN).
        {"TaggedNotANumber", {{"$float", "AAAAAAAA+H8="}}},
        {"Text", "soon"},
    };
    std::vector<RefusalCase> cases;
    for (const TimeField& field : fields) {
        for (const auto& [name, value] : values) {
            nlohmann::json arguments = field.arguments;
            arguments[field.key] = value;
            // periodEndTime's error is checked whole, the other fields' only as far as "must be".
            const std::string named = "\"" + field.key + "\" must be";
            // Names join field and value, as in "PeriodEndNegative".
            cases.push_back({field.description + name, field.function, arguments,
                             field.key == "periodEndTime"
                                 ? named + " a time from 0 to 9223372036854 milliseconds since 1970."
                                 : named});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TimesItCannotKeep, DemoAccountRefusalTest, ::testing::ValuesIn(timeRefusalCases()),
                         [](const auto& testCase) { return testCase.param.description; });

// The latest time that the clock holds is kept, and its timer set for it.
TEST_F(DemoAccountTest, KeepsAnEndAsLateAsItsTimerCanBeSetFor) {
    const std::string sessionId = createSession();

    // latestMilliseconds is the most the account accepts, so this is stored rather than refused.
    run("focus_sessions:updateFocusSession",
        {{"sessionId", sessionId}, {"sessionState", "focus"}, {"periodEndTime", TimeLimits::latestMilliseconds}});

    // The next period end is the clock's latest time point, floored to whole milliseconds.
    EXPECT_EQ(account->nextPeriodEnd(),
              std::chrono::floor<std::chrono::milliseconds>(platform::Clock::TimePoint::max()));
    account = open();
    EXPECT_EQ(account->nextPeriodEnd(),
              std::chrono::floor<std::chrono::milliseconds>(platform::Clock::TimePoint::max()));
    // The reopen logged nothing, so the file was read rather than set aside.
    EXPECT_THAT(log->messages(), IsEmpty());
}

// "Advance Focus Timer" after a countdown has run out sends the period's own end.
// The identifiers as a list `times` over.
nlohmann::json repeated(const std::vector<std::string>& ids, int times) {
    // Lists ids in order, times over: repeated({"a", "b"}, 2) is a, b, a, b, and a times of 0 or
    // less gives an empty list.
    nlohmann::json list = nlohmann::json::array();
    for (int round = 0; round < times; ++round) {
        for (const std::string& id : ids) list.push_back(id);
    }
    return list;
}

// The routine, or the blocklist, of that identifier, as the query sends it.
nlohmann::json documentNamed(const nlohmann::json& documents, const std::string& id) {
    // Matches on "_id"; when none matches, a failure is recorded and an empty object returned so
    // the test can go on.
    for (const nlohmann::json& document : documents) {
        if (document["_id"] == id) return document;
    }
    ADD_FAILURE() << "no document " << id;
    return nlohmann::json::object();
}

// Every read of the routines copies each blocklist a routine names with each
// filter it selects: kept repeated, identifiers would multiply the copies.
// A weekday counts once too.
TEST_F(DemoAccountTest, KeepsEachIdentifierAndWeekdayAMutationRepeatsOnceInTheOrderItFirstCame) {
    const std::string sessionId = createSession();
    // 2000 filter ids reduce to the 2 distinct ones, while the two equal sites are both kept.
    run("blocked_lists:updateBlocklist", {{"blocklistId", "blocklist_deep_work"},
                                          {"name", "Deep work"},
                                          {"urls", {"example.com", "example.com"}},
                                          {"selectedFilters", repeated({"filter_video", "filter_news"}, 1'000)}});
    nlohmann::json routineSaved =
        routineWith("blocklistIds", repeated({"blocklist_deep_work", "blocklist_evening"}, 100));
    // 8000 weekdays is under the 8192 limit, which is checked before repeats are dropped; they are
    // kept as sunday, friday.
    routineSaved["repeatOn"] = repeated({"sunday", "friday"}, 4'000);
    run("scheduled_sessions:updateScheduledSession", routineSaved);
    run("focus_sessions:updateFocusSessionBlocklists",
        {{"sessionId", sessionId}, {"blocklistIds", repeated({"blocklist_evening", "blocklist_deep_work"}, 50)}});

    // Checked as stored and again after a reopen, so the file itself holds each identifier once.
    for (int restart = 0; restart < 2; ++restart) {
        const nlohmann::json blocklist = documentNamed(*account->queryValue(blocklistsQuery), "blocklist_deep_work");
        EXPECT_EQ(blocklist["selectedFilters"], nlohmann::json({"filter_video", "filter_news"}));
        EXPECT_EQ(blocklist["filters"].size(), 2u);
        EXPECT_EQ(blocklist["urls"], nlohmann::json({"example.com", "example.com"})) << "sites are no identifiers";
        const nlohmann::json routine = documentNamed(*account->queryValue(routinesQuery), "routine_wind_down");
        EXPECT_EQ(routine["blocklistIds"], nlohmann::json({"blocklist_deep_work", "blocklist_evening"}));
        EXPECT_EQ(routine["repeatOn"], nlohmann::json({"sunday", "friday"}));
        ASSERT_EQ(routine["blocklists"].size(), 2u);
        // The routine's first copy is the whole blocklist, as the blocklists query sends it.
        EXPECT_EQ(routine["blocklists"][0], blocklist);
        EXPECT_EQ((*account->queryValue(focusSessionQuery))["blocklistIds"],
                  nlohmann::json({"blocklist_evening", "blocklist_deep_work"}));
        account = open();
    }
}

// Right at the limits, a mutation is stored and the file it leaves is read
// again as it was kept.
TEST_F(DemoAccountTest, KeepsListsAndDocumentsRightAtTheLimits) {
    // 8192 sites of 124 bytes: one byte less per site than the refused
    // BlocklistOverTheDocumentLimit case takes 8192 bytes off its 1048650, leaving 1040458, within
    // 1048576.
    const std::vector<std::string> sites(DocumentLimits::maximumArrayValues, std::string(124, 'a'));
    run("blocked_lists:updateBlocklist", blocklistWith("urls", sites));
    // 8192 / 8 = 1024 rounds of eight weekdays give exactly 8192 values, at the limit; with monday
    // twice per round, seven distinct weekdays remain.
    run("scheduled_sessions:updateScheduledSession",
        routineWith("repeatOn",
                    repeated({"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "monday"},
                             DocumentLimits::maximumArrayValues / 8)));
    const auto kept = allQueryValues();
    EXPECT_EQ(documentNamed(kept.at(blocklistsQuery), "blocklist_evening")["urls"], nlohmann::json(sites));
    EXPECT_EQ(documentNamed(kept.at(routinesQuery), "routine_wind_down")["repeatOn"].size(), 7u);

    // Reopening must neither change a value nor set the file aside.
    account = open();

    EXPECT_EQ(allQueryValues(), kept);
    EXPECT_THAT(log->messages(), IsEmpty());
}

// A file kept while the mutations still stored repeats: the account it holds
// heals as it is read, rather than costing every read again.
TEST_F(DemoAccountTest, AFileWithRepeatedIdentifiersIsReadWithEachOnce) {
    // A file in the stored format with repeats in selectedFilters, repeatOn and both kinds of
    // blocklistIds.
    std::ofstream(dataFile, std::ios::trunc) << R"({
        "version": 1, "nextIdentifier": 1, "userSettings": {"timezone": "Europe/London"},
        "focusStats": {"dailyMinutes": 0, "weeklyMinutes": 0, "yearlyMinutes": 0, "timezone": "Europe/London"},
        "filters": [{"_id": "f1", "name": "News", "urls": ["cnn.com"]},
                    {"_id": "f2", "name": "Video", "urls": ["youtube.com"]}],
        "blocklists": [{"_id": "b1", "name": "Work", "urls": [], "selectedFilters": ["f2", "f1", "f2", "f1", "f2"]},
                       {"_id": "b2", "name": "Play", "urls": ["x.com"], "selectedFilters": []}],
        "scheduledSessions": [{"_id": "r1", "name": "Evening", "activated": true, "isPermanent": false,
                               "startTimeHour": 20, "startTimeMinute": 0, "endTimeHour": 22, "endTimeMinute": 0,
                               "repeatOn": ["monday", "monday"], "blocklistIds": ["b1", "b2", "b1", "b1", "b2"]}],
        "focusSession": {"_id": "s1", "session_state": "idle", "blocklistIds": ["b2", "b2", "b1"]}
    })";

    account = open();

    const nlohmann::json blocklist = (*account->queryValue(blocklistsQuery))[0];
    // Order of first appearance is kept: f2, f1, f2, f1, f2 becomes f2, f1.
    EXPECT_EQ(blocklist["selectedFilters"], nlohmann::json({"f2", "f1"}));
    EXPECT_EQ(blocklist["filters"].size(), 2u);
    const nlohmann::json routine = (*account->queryValue(routinesQuery))[0];
    EXPECT_EQ(routine["blocklistIds"], nlohmann::json({"b1", "b2"}));
    EXPECT_EQ(routine["blocklists"].size(), 2u);
    EXPECT_EQ(routine["repeatOn"], nlohmann::json({"monday"}));
    EXPECT_EQ((*account->queryValue(focusSessionQuery))["blocklistIds"], nlohmann::json({"b2", "b1"}));
    EXPECT_THAT(log->messages(), IsEmpty()) << "read, not set aside";
}

// The server sends a query's text as the deployment writes it, without the
// value: each text must be the value's own JSON, also where routines name
// their blocklists again, out of order, or not at all, where a routine keeps
// fields of its own on either side of the blocklists it is sent with, and
// where names need escaping.
TEST_F(DemoAccountTest, EachQuerysTextIsItsValueWrittenAsJson) {
    const std::vector<std::pair<std::string, std::string>> files{
        {"routines naming blocklists in every way", R"({
            "version": 1, "nextIdentifier": 1, "userSettings": {"timezone": "Europe/London"},
            "focusStats": {"dailyMinutes": 0, "weeklyMinutes": 0, "yearlyMinutes": 0, "timezone": "Europe/London"},
            "filters": [{"_id": "f1", "name": "News \"daily\"", "urls": ["cnn.com"]},
                        {"_id": "f2", "name": "Vid\u00e9o \\ \u0001", "urls": ["youtube.com"]}],
            "blocklists": [{"_id": "b1", "name": "Work", "urls": ["a.com", "b.com"], "selectedFilters": ["f2", "f1"]},
                           {"_id": "b2", "name": "Play", "urls": ["x.com"], "selectedFilters": []},
                           {"_id": "b3", "name": "Unnamed by any", "urls": [], "selectedFilters": ["f1"]}],
            "scheduledSessions": [
                {"_id": "r1", "name": "Evening", "activated": true, "isPermanent": false, "startTimeHour": 20,
                 "startTimeMinute": 0, "endTimeHour": 22, "endTimeMinute": 0, "repeatOn": ["monday"],
                 "blocklistIds": ["b2", "b1"]},
                {"_id": "r2", "name": "Morning", "startTimeHour": 6, "startTimeMinute": 30, "endTimeHour": 8,
                 "endTimeMinute": 0, "repeatOn": ["sunday", "friday"], "blocklistIds": ["b1", "b2"],
                 "blocklist": 1, "blocklistsAfter": 2, "blocklists": "kept from before", "aaa": [], "zzz": {}},
                {"_id": "r3", "name": "Nothing named", "startTimeHour": 1, "startTimeMinute": 0, "endTimeHour": 2,
                 "endTimeMinute": 0, "repeatOn": ["tuesday"], "blocklistIds": []}],
            "focusSession": {"_id": "s1", "session_state": "idle", "blocklistIds": ["b2"]}
        })"},
        {"no routines", R"({
            "version": 1, "nextIdentifier": 1, "userSettings": {"timezone": "Europe/London"},
            "focusStats": {"dailyMinutes": 0, "weeklyMinutes": 0, "yearlyMinutes": 0, "timezone": "Europe/London"},
            "filters": [], "blocklists": [], "scheduledSessions": [], "focusSession": null
        })"},
    };
    // queryText must equal the compact dump of the value for every listed query.
    const auto expectTextsAreValues = [&](const std::string& name) {
        for (const std::string& query : DemoAccount::queryNames())
            EXPECT_EQ(account->queryText(query), account->queryValue(query)->dump()) << name << ": " << query;
    };
    expectTextsAreValues("seeded");
    EXPECT_EQ(account->queryText("focus_sessions:noSuchQuery"), std::nullopt);
    for (const auto& [name, text] : files) {
        std::ofstream(dataFile, std::ios::trunc) << text;
        account = open();
        // A file that was set aside would leave the seeded texts in place, so being read is
        // checked before the texts.
        ASSERT_THAT(log->messages(), IsEmpty()) << name << " is read, not set aside";
        expectTextsAreValues(name);
    }
    // The last file has no routines, so the routines text is an empty list.
    EXPECT_EQ(nlohmann::json::parse(*account->queryText(routinesQuery)), nlohmann::json::array());
}

// Cut to fit, a file would lose what the user kept; read whole, it would cost
// every read of it. It is set aside whole, as an unreadable file is.
TEST_F(DemoAccountTest, AFileBeyondALimitIsSetAsideWholeWithALineNamingTheFieldAndTheLimit) {
    // The seeded file, parsed; each stretch alters a copy of it.
    const nlohmann::json kept = nlohmann::json::parse(readFile(dataFile));
    struct Stretch {
        std::function<void(nlohmann::json& stored)> apply;
        std::string named;
    };
    const Stretch stretches[] = {
        {[](nlohmann::json& stored) { stored["blocklists"][0]["urls"] = overTheListLimit("example.com"); },
         "in the blocklist \"blocklist_distractions\", \"urls\" holds 8193 values; a list holds at most 8192"},
        {[](nlohmann::json& stored) { stored["filters"][1]["urls"] = overTheListLimit("example.com"); },
         "in the filter \"filter_news\", \"urls\" holds 8193 values"},
        {[](nlohmann::json& stored) {
             nlohmann::json& settings = stored["userSettings"];
             // Adds fields until the settings object has 1025, one more than the 1024 allowed.
             for (std::size_t index = 0; settings.size() <= DocumentLimits::maximumObjectFields; ++index)
                 settings["extra" + std::to_string(index)] = index;
         },
         "in the user settings, the document has 1025 fields; an object has at most 1024"},
        {[](nlohmann::json& stored) {
             // A name of maximumDocumentBytes bytes alone makes the blocklist longer than a
             // document may be.
             stored["blocklists"][1]["name"] = std::string(DocumentLimits::maximumDocumentBytes, 'x');
         },
         "\"name\" makes the blocklist \"blocklist_deep_work\""},
    };
    for (const Stretch& stretch : stretches) {
        nlohmann::json stored = kept;
        stretch.apply(stored);
        // Written indented, and the set-aside copy must match that exact text.
        expectSetAsideNaming(stored.dump(2), stretch.named);
    }
}

// A focus session in the middle of a period, as the app's mutations leave it.
nlohmann::json runningSession(double start, double end) {
    // A running focus session as stored, with its period's start and end in epoch milliseconds.
    return {{"_id", "focus_session_1"},
            {"session_state", "focus"},
            {"timer_mode", "countdown"},
            {"blockingEnabled", true},
            {"blocklistIds", {"blocklist_distractions"}},
            {"period_start_time_epoch", start},
            {"period_end_time_epoch", end}};
}

// A record the deployment or the app could not read, or a time the
// deployment could not set its timer for, would fail every read of it, or
// wake the timer for ever: such a file is set aside as one beyond a limit is.
TEST_F(DemoAccountTest, AFileWithARecordOfAnotherShapeIsSetAsideWithALineNamingTheDocumentAndTheField) {
    const nlohmann::json kept = nlohmann::json::parse(readFile(dataFile));
    const double start = 1'797'238'800'000.0;
    const std::string timeRange = "must be a time from 0 to 9223372036854 milliseconds since 1970";
    struct Misshape {
        std::function<void(nlohmann::json& stored)> apply;
        std::string named;
    };
    // Out-of-range times, text where a number belongs, unknown states and weekdays, non-objects,
    // missing fields and a negative nextIdentifier; each line must name its document and field.
    const Misshape misshapes[] = {
        {[&](nlohmann::json& stored) { stored["focusSession"] = runningSession(start, 1e308); },
         "in the focus session, \"period_end_time_epoch\" " + timeRange},
        {[&](nlohmann::json& stored) { stored["focusSession"] = runningSession(start, 9.3e18); },
         "in the focus session, \"period_end_time_epoch\" " + timeRange},
        {[&](nlohmann::json& stored) { stored["focusSession"] = runningSession(start, 9.22e15); },
         "in the focus session, \"period_end_time_epoch\" " + timeRange},
        {[&](nlohmann::json& stored) { stored["focusSession"] = runningSession(-5, start); },
         "in the focus session, \"period_start_time_epoch\" " + timeRange},
        {[&](nlohmann::json& stored) {
             stored["focusSession"] = runningSession(start, start);
             stored["focusSession"]["period_end_time_epoch"] = "soon";
         },
         "in the focus session, \"period_end_time_epoch\" " + timeRange},
        {[&](nlohmann::json& stored) {
             stored["focusSession"] = runningSession(start, start);
             stored["focusSession"]["session_state"] = "paused";
         },
         "in the focus session, \"session_state\" must be \"idle\", \"focus\" or \"break\""},
        {[](nlohmann::json& stored) { stored["blocklists"][0] = 5; }, "the blocklist at index 0 is no object"},
        {[](nlohmann::json& stored) { stored["blocklists"] = 5; }, "\"blocklists\" must be a list"},
        {[](nlohmann::json& stored) { stored["blocklists"][1]["urls"] = "x.com"; },
         "in the blocklist \"blocklist_deep_work\", \"urls\" must be a list of strings"},
        {[](nlohmann::json& stored) { stored["filters"][0].erase("_id"); },
         "in the filter at index 0, \"_id\" is missing"},
        {[](nlohmann::json& stored) { stored["scheduledSessions"][0]["startTimeHour"] = "nine"; },
         "in the routine \"routine_morning_focus\", \"startTimeHour\" must be a whole number"},
        {[](nlohmann::json& stored) {
             // One unknown weekday rejects the whole list.
             stored["scheduledSessions"][2]["repeatOn"] = {"friday", "funday"};
         },
         "in the routine \"routine_wind_down\", \"repeatOn\" must be a list of weekdays"},
        {[](nlohmann::json& stored) { stored["focusStats"].erase("dailyMinutes"); },
         "in the focus statistics, \"dailyMinutes\" is missing"},
        {[](nlohmann::json& stored) { stored["userSettings"] = nlohmann::json::array(); },
         "the user settings is no object"},
        {[](nlohmann::json& stored) { stored["nextIdentifier"] = -1; },
         "\"nextIdentifier\" must be a whole number of 0 or more"},
    };
    for (const Misshape& misshape : misshapes) {
        nlohmann::json stored = kept;
        misshape.apply(stored);
        expectSetAsideNaming(stored.dump(2), misshape.named);
    }
}

// A key or an identifier typed into the file by hand reaches the terminal as
// text: a control character in it is written as an escape, never sent raw.
TEST_F(DemoAccountTest, ControlCharactersFromTheFileAreEscapedInTheLineThatNamesThem) {
    const nlohmann::json kept = nlohmann::json::parse(readFile(dataFile));
    nlohmann::json keyed = kept;
    // A key of control characters holding an over-long list: the log line must show them as \x
    // escapes.
    keyed["blocklists"][0]["\x1b[2J\a"] = overTheListLimit("example.com");
    expectSetAsideNaming(keyed.dump(), R"(in the blocklist "blocklist_distractions", "\x1b[2J\x07" holds 8193 values)");
    nlohmann::json named = kept;
    // An id of control characters, with urls of the wrong type so that the line names the
    // blocklist by that id.
    named["blocklists"][0]["_id"] = "list\x1b]0;owned\a";
    named["blocklists"][0]["urls"] = "example.com";
    expectSetAsideNaming(named.dump(), R"(in the blocklist "list\x1b]0;owned\x07", "urls" must be a list of strings)");

    // After both, no log line holds a byte below 0x20, or 0x7f.
    for (const std::string& line : log->messages())
        EXPECT_TRUE(std::ranges::none_of(line, [](unsigned char byte) { return byte < 0x20 || byte == 0x7f; })) << line;
}

TEST_F(DemoAccountTest, CompletingACountdownThatRanOutOffersItsBreakAndCountsItUpToItsEnd) {
    const std::string sessionId = createSession();
    run("focus_sessions:startWorkSession", {{"sessionId", sessionId}, {"countDownDurationMinutes", 25.0}});
    // The countdown's own end, as the app sends it back after the countdown has run out.
    const double end = (*account->queryValue(focusSessionQuery))["period_end_time_epoch"].get<double>();
    const double dailyBefore = (*account->queryValue(focusStatsQuery))["dailyMinutes"].get<double>();
    // 40 minutes pass, 15 beyond the 25-minute end.
    clock.advance(40min);

    run("focus_sessions:updateFocusSession",
        {{"sessionId", sessionId}, {"sessionState", "break"}, {"recordFocusEvent", true}, {"periodEndTime", end}});

    const FocusSession offered = session();
    EXPECT_EQ(offered.state, FocusSessionState::breakSession);
    EXPECT_EQ(offered.periodEndTime, std::nullopt) << "a break offered, not one that ended before it began";
    // Only the 25 minutes up to the period's end are credited, not the 40 that passed.
    EXPECT_EQ((*account->queryValue(focusStatsQuery))["dailyMinutes"], dailyBefore + 25);
}

// What the backend does on its own when a period reaches its end.
struct PeriodEndCase {
    std::string description;
    std::string startFunction;
    nlohmann::json startArguments;  // "sessionId" is filled in
    // How long after demoDayStart the period ends, since the clock has not moved when it starts.
    std::chrono::minutes length;
    FocusSessionState movedTo;
    double creditedMinutes;
};

class DemoAccountPeriodEndTest : public DemoAccountTest, public ::testing::WithParamInterface<PeriodEndCase> {};

// A 25-minute countdown credits all 25 minutes and moves to a break; a 5-minute break credits
// nothing and moves to idle.
const PeriodEndCase periodEndCases[] = {
    {"ACountdownRecordsItselfAndOffersItsBreak",
     "focus_sessions:startWorkSession",
     {{"countDownDurationMinutes", 25.0}},
     25min,
     FocusSessionState::breakSession,
     25},
    {"ABreakEndsInIdle",
     "focus_sessions:startBreakSession",
     {{"durationMinutes", 5.0}},
     5min,
     FocusSessionState::idle,
     0},
};

TEST_P(DemoAccountPeriodEndTest, MovesTheSessionOnAtItsPeriodsEndAndNotBefore) {
    const PeriodEndCase& period = GetParam();
    const std::string sessionId = createSession();
    nlohmann::json arguments = period.startArguments;
    arguments["sessionId"] = sessionId;
    run(period.startFunction, arguments);
    const FocusSession started = session();
    const double dailyBefore = (*account->queryValue(focusStatsQuery))["dailyMinutes"].get<double>();
    EXPECT_EQ(account->nextPeriodEnd(), demoDayStart + period.length);

    // One second before the end, staging finds nothing to move on.
    clock.advance(period.length - 1s);
    EXPECT_THAT(keep(account->stageMoveOnEndedPeriod()), IsEmpty());
    EXPECT_EQ(session(), started);

    // At the end exactly, the session moves on, its end clears and no period end is left.
    clock.advance(1s);
    EXPECT_THAT(keep(account->stageMoveOnEndedPeriod()), ::testing::Contains(focusSessionQuery));
    const FocusSession moved = session();
    EXPECT_EQ(moved.state, period.movedTo);
    EXPECT_EQ(moved.periodEndTime, std::nullopt);
    EXPECT_EQ(account->nextPeriodEnd(), std::nullopt);
    EXPECT_EQ((*account->queryValue(focusStatsQuery))["dailyMinutes"], dailyBefore + period.creditedMinutes);
    // Kept, so that a deployment started later finds it moved on.
    account = open();
    EXPECT_EQ(session(), moved);
}

INSTANTIATE_TEST_SUITE_P(FocusSession, DemoAccountPeriodEndTest, ::testing::ValuesIn(periodEndCases),
                         [](const auto& testCase) { return testCase.param.description; });

TEST_F(DemoAccountTest, AChangedAccountIsThereAfterARestart) {
    const std::string sessionId = createSession();
    run("focus_sessions:startWorkSession", {{"sessionId", sessionId}, {"countDownDurationMinutes", 25.0}});
    run("scheduled_sessions:updateScheduledSession", routineArguments());
    const auto before = allQueryValues();

    account = open();

    EXPECT_EQ(allQueryValues(), before);
}

TEST_F(DemoAccountTest, AChangeThatCannotBeWrittenFailsAndChangesNothingUntilThereIsRoomAgain) {
    const std::string sessionId = createSession();
    const auto before = allQueryValues();
    const std::string storedBefore = readFile(dataFile);
    // Root writes through a read-only mode, so the folder goes and a file takes its name.
    const auto dataFolder = dataFile.parent_path();
    // Moves the folder away and puts a plain file at its path, so writing the data file fails even
    // where permissions would not stop it.
    std::filesystem::rename(dataFolder, folder / "away");
    std::ofstream(dataFolder) << "not a folder";

    auto outcome = account->runMutation("focus_sessions:startWorkSession",
                                        {{"sessionId", sessionId}, {"countDownDurationMinutes", 25.0}});

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "Could not keep the change: the file could not be written");
    // The refused change is not kept in memory either.
    EXPECT_EQ(allQueryValues(), before);
    std::filesystem::remove(dataFolder);
    std::filesystem::rename(folder / "away", dataFolder);
    // With the folder restored, the file shows it was never touched.
    EXPECT_EQ(readFile(dataFile), storedBefore);

    // A later mutation writes normally; after a reopen the session is idle, so the refused
    // countdown never took, and count-up from this last change.
    run("focus_sessions:updateFocusSessionTimerMode", {{"sessionId", sessionId}, {"timerMode", "count_up"}});
    account = open();
    EXPECT_EQ(session().state, FocusSessionState::idle);
    EXPECT_EQ(session().timerMode, TimerMode::countUp);
}

TEST_F(DemoAccountTest, AnUnreadableFileIsSetAsideAndAFreshAccountSeeded) {
    createSession();
    // Truncated JSON, an unknown version, and filters of the wrong type.
    for (const std::string& unreadable : {std::string("{\"version\": 1"), std::string("{\"version\": 99}"),
                                          std::string("{\"version\": 1, \"filters\": {}}")}) {
        std::ofstream(dataFile, std::ios::trunc) << unreadable;

        account = open();

        // Each is replaced by a freshly seeded account, even though the test had created a
        // session.
        EXPECT_EQ(allQueryValues(), seeded) << unreadable;
        std::vector<std::string> setAside;
        for (const auto& entry : std::filesystem::directory_iterator(dataFile.parent_path())) {
            if (entry.path() != dataFile) setAside.push_back(readFile(entry.path()));
        }
        // Unlike expectSetAsideNaming, this tolerates several other files, looks for the exact
        // text among them, and removes them all before the next text.
        EXPECT_THAT(setAside, ::testing::Contains(unreadable));
        for (const auto& entry : std::filesystem::directory_iterator(dataFile.parent_path())) {
            if (entry.path() != dataFile) std::filesystem::remove(entry.path());
        }
    }
}

}  // namespace
}  // namespace tidewell::localdeployment
