/*
 * Tests WebsiteBlockingStore against an in-memory backend whose query answers, write outcomes and
 * journal the tests control. Each test follows the same steps. It starts the store with a token,
 * has the backend deliver to or fail the recorded queries, and runs the main actor until idle with
 * settle. Then it checks the store's published values, the backend's open/cancel journal, its
 * recorded writes and the memory log. Coroutine operations such as saves and provisioning go
 * through run, which refuses to read a result the actor has not yet produced. Free helpers build
 * the fixed blocklists, routines, drafts and expected journals the tests compare against.
 */
#include "routines/WebsiteBlockingStore.h"
#include "routines/support/InMemoryWebsiteBlockingBackend.h"
#include "support/AsyncTesting.h"
#include "sync/client/mobile/client_error.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tidewell {
namespace {

using testing::InMemoryWebsiteBlockingBackend;
using Write = InMemoryWebsiteBlockingBackend::Write;
using ::testing::ElementsAre;

std::exception_ptr failure(const char* text) {
    return std::make_exception_ptr(std::runtime_error(text));
}

// The journal one start is expected to write: the four queries in the order blocklists, filters,
// routines, settings, each opened with token-a.
const std::vector<std::string> openAll{"open blocked_lists:getBlocklists token-a", "open filters:getFilters token-a",
                                       "open scheduled_sessions:getScheduledSessions token-a",
                                       "open user_settings:getUserSettings token-a"};
// The cancels match the order of openAll and carry no token, because an Observation records only
// its query name.
const std::vector<std::string> cancelAll{"cancel blocked_lists:getBlocklists", "cancel filters:getFilters",
                                         "cancel scheduled_sessions:getScheduledSessions",
                                         "cancel user_settings:getUserSettings"};

// first is taken by value so it can be appended to and returned. Chained calls spell out the
// journal expected after several starts and resets.
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The name defaults to "Work". The save test passes nullopt to check which name the store writes
// when a blocklist has none.
WebsiteBlocklist blocklist(std::string id, std::optional<std::string> name = "Work") {
    return {.id = std::move(id), .name = std::move(name), .urls = {"news.example"}};
}

// activated is optional so a routine can be delivered without an activation; the pruning test does
// this with r3.
ScheduledWebsiteBlockingSession routine(std::string id, std::optional<bool> activated) {
    return {.id = std::move(id),
            .name = "Evenings",
            .activated = activated,
            .startTimeHour = 18,
            .endTimeHour = 22,
            .repeatOn = {WebsiteBlockingWeekday::monday},
            .blocklistIds = {"b1"}};
}

// A draft with a non-blank name, one day and one blocklist. The refusal test shows the three
// errors the store reports when these are missing.
MacRoutineDraft validDraft() {
    return {.name = "Evenings",
            .startTimeHour = 18,
            .endTimeHour = 22,
            .repeatOn = {WebsiteBlockingWeekday::monday},
            .blocklistIds = {"b1"}};
}

class WebsiteBlockingStoreTest : public ::testing::Test {
protected:
    // Deliveries are applied on the main actor and not inside the backend callback, so every test
    // must settle before reading the store.
    void settle() { mainActor.runUntilIdle(); }

    // Starts the awaitable on the actor's context and settles. It throws if the operation is still
    // suspended, for example on a held mutation, so a test never reads a result that does not
    // exist.
    template <class T>
    T run(boost::asio::awaitable<T> operation) {
        auto started = tidewell::testing::start(mainActor.context(), std::move(operation));
        settle();
        if (!started.done()) throw std::logic_error("still waiting");
        if constexpr (!std::is_void_v<T>) return started.result();
    }

    // Answers the latest query of each kind through back(), so it also works after a restart. The
    // values delivered are the ones loadedSnapshot expects.
    void deliverAll() {
        backend->blocklistQueries.back()->deliver(std::vector{blocklist("b1")});
        backend->filterQueries.back()->deliver({WebsiteFilter{.id = "f1", .name = "Social"}});
        backend->routineQueries.back()->deliver(std::vector{routine("r1", true)});
        backend->settingsQueries.back()->deliver(
            WebsiteBlockingUserSettings{.timezone = "Europe/Berlin", .hasCompletedOnboarding = true});
        settle();
    }

    // accountSetupStatus is "complete" although the delivered settings carry none. The store
    // derives it from hasCompletedOnboarding, as the setup-state test checks case by case.
    WebsiteBlockingSnapshot loadedSnapshot() const {
        return {.blocklists = {blocklist("b1")},
                .filters = {WebsiteFilter{.id = "f1", .name = "Social"}},
                .scheduledSessions = {routine("r1", true)},
                .timezone = "Europe/Berlin",
                .accountSetupStatus = "complete",
                .hasCompletedOnboarding = true};
    }

    // Members initialise in declaration order, so mainActor must come first: the backend and the
    // store both take it.
    platform::MainActor mainActor;
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::shared_ptr<InMemoryWebsiteBlockingBackend> backend =
        std::make_shared<InMemoryWebsiteBlockingBackend>(mainActor);
    // The in-memory backend is passed as the observer. The two nullptr arguments sit beside it.
    // The logger writes to log under the category the failure test checks.
    std::shared_ptr<WebsiteBlockingStore> store = WebsiteBlockingStore::create(
        backend, nullptr, nullptr,
        platform::Logger(std::string(platform::tidewellLogSubsystem), "WebsiteBlockingStore", log), mainActor);
    AuthToken token{"token-a"};
};

// A start opens all four queries. A later start, with or without reset, cancels all four before
// reopening them. reset cancels them and clears the observed token.
TEST_F(WebsiteBlockingStoreTest, OpensTheFourQueriesInOrderAndCancelsThemInOrderOnEveryStartAndReset) {
    store->start(token, true);
    EXPECT_EQ(backend->journal, openAll);
    EXPECT_EQ(store->openObservationCount(), 4u);
    // The second start must cancel the first start's queries before opening its own; this is the
    // cancelAll that sits between the two openAll blocks.
    store->start(token, false);
    store->reset();
    EXPECT_EQ(backend->journal, concat(concat(concat(openAll, cancelAll), openAll), cancelAll));
    EXPECT_EQ(store->observedTokenRawValue(), std::nullopt);
    EXPECT_EQ(store->openObservationCount(), 0u);
}

// deliver runs the store's callback synchronously, but the snapshot changes only after the actor
// runs.
TEST_F(WebsiteBlockingStoreTest, BuildsTheSnapshotFromEachDeliveryAfterTheCallback) {
    store->start(token, true);
    backend->blocklistQueries[0]->deliver(std::vector{blocklist("b1")});
    EXPECT_FALSE(*store->hasLoadedBlocklists) << "applied inside the callback";
    settle();
    EXPECT_TRUE(*store->hasLoadedBlocklists);
    EXPECT_EQ(store->snapshot->blocklists, std::vector{blocklist("b1")});
    // Blocklists alone are not enough to decide the setup state; it stays loading until settings
    // answer.
    EXPECT_EQ(*store->accountSetupState, MacAccountSetupState::loading);

    deliverAll();
    EXPECT_EQ(*store->snapshot, loadedSnapshot());
    EXPECT_EQ(*store->accountSetupState, MacAccountSetupState::complete);

    // Queries reopened after a save answer again with what they held: that is no change.
    int published = 0;
    // The sink records every publication, including the current value it is given on subscribing,
    // which accounts for the expected count of 1.
    auto subscription = store->snapshot.publisher().sink([&](const WebsiteBlockingSnapshot&) { ++published; });
    // Restarting without reset reopens the queries, and deliverAll answers them with equal values,
    // so the snapshot must not be republished.
    store->start(token, false);
    deliverAll();
    EXPECT_EQ(published, 1) << "the current value alone";
    EXPECT_EQ(*store->snapshot, loadedSnapshot());
    // An empty filter list differs from the loaded one, so it is published. The next delivery
    // restores the filters for the checks that follow.
    backend->filterQueries.back()->deliver({});
    settle();
    EXPECT_EQ(published, 2) << "a changed answer is published";
    backend->filterQueries.back()->deliver({WebsiteFilter{.id = "f1", .name = "Social"}});
    settle();

    // A nullopt answer empties the list, but hasLoadedBlocklists stays true: the query has still
    // answered.
    backend->blocklistQueries.back()->deliver(std::nullopt);
    backend->routineQueries.back()->deliver(std::nullopt);
    settle();
    EXPECT_TRUE(store->snapshot->blocklists.empty());
    EXPECT_TRUE(store->snapshot->scheduledSessions.empty());
    EXPECT_TRUE(*store->hasLoadedBlocklists);
}

// Each routine carries a copy of every blocklist it names, so an account's
// sites come once from the blocklists query and again for every routine: the
// store keeps them once, in whichever order the two queries answer.
TEST_F(WebsiteBlockingStoreTest, ARoutinesCopyOfABlocklistSharesItsSitesWithTheBlocklistsQuery) {
    // The routine's copy of b1 matches this b1, but its copy of b2 does not.
    const std::vector blocklists{WebsiteBlocklist{.id = "b1", .urls = {"news.example", "video.example"}},
                                 WebsiteBlocklist{.id = "b2", .urls = {"mail.example"}}};
    ScheduledWebsiteBlockingSession evenings = routine("r1", true);
    evenings.blocklistIds = {"b1", "b2"};
    // A copy that differs (the routine's answer was made before the blocklist's) keeps its own sites.
    evenings.blocklists = {WebsiteBlocklist{.id = "b1", .urls = {"news.example", "video.example"}},
                           WebsiteBlocklist{.id = "b2", .urls = {"old.example"}}};
    // Takes the address of the first URL, so comparing two results tests whether two blocklists
    // share one stored site list, not whether their contents are equal.
    const auto sitesOf = [](const WebsiteBlocklist& blocklist) { return &*blocklist.urls.begin(); };
    // Each pass does start(token, true), which forgets the previous pass's data, and then delivers
    // the two queries in the opposite order.
    for (const bool routinesFirst : {false, true}) {
        SCOPED_TRACE(routinesFirst ? "routines answer first" : "blocklists answer first");
        store->start(token, true);
        if (routinesFirst) backend->routineQueries.back()->deliver(std::vector{evenings});
        backend->blocklistQueries.back()->deliver(blocklists);
        if (!routinesFirst) backend->routineQueries.back()->deliver(std::vector{evenings});
        settle();

        const WebsiteBlockingSnapshot& snapshot = *store->snapshot;
        ASSERT_EQ(snapshot.scheduledSessions.size(), 1u);
        // Sharing storage must not change what the routine compares equal to.
        EXPECT_EQ(snapshot.scheduledSessions[0], evenings) << "the routine reads as it was delivered";
        const auto& copies = snapshot.scheduledSessions[0].blocklists;
        // copies[0] equals blocklists[0], so the two share storage. copies[1] holds old.example,
        // so it keeps its own.
        EXPECT_EQ(sitesOf(copies[0]), sitesOf(snapshot.blocklists[0]));
        EXPECT_NE(sitesOf(copies[1]), sitesOf(snapshot.blocklists[1]));
    }
}

// Only the exact string "complete" counts, with no change of case and no spaces, and either
// onboarding flag counts as complete. The snapshot carries only the derived answer: "complete" or
// nullopt, hasCompletedOnboarding equal to that answer, and hasSkippedOnboarding always false.
TEST_F(WebsiteBlockingStoreTest, DerivesTheSetupStateAndCarriesOnlyItInTheSnapshot) {
    struct Case {
        std::string name;
        std::optional<WebsiteBlockingUserSettings> settings;
        MacAccountSetupState state;
    };
    const std::vector<Case> cases{
        {"no settings", std::nullopt, MacAccountSetupState::needsFullOnboarding},
        {"status complete", WebsiteBlockingUserSettings{.accountSetupStatus = "complete"},
         MacAccountSetupState::complete},
        {"status in another case", WebsiteBlockingUserSettings{.accountSetupStatus = "Complete"},
         MacAccountSetupState::needsFullOnboarding},
        {"status with spaces", WebsiteBlockingUserSettings{.accountSetupStatus = " complete"},
         MacAccountSetupState::needsFullOnboarding},
        {"completed onboarding", WebsiteBlockingUserSettings{.hasCompletedOnboarding = true},
         MacAccountSetupState::complete},
        {"skipped onboarding", WebsiteBlockingUserSettings{.hasSkippedOnboarding = true},
         MacAccountSetupState::complete},
        {"flags false", WebsiteBlockingUserSettings{.hasCompletedOnboarding = false, .hasSkippedOnboarding = false},
         MacAccountSetupState::needsFullOnboarding},
    };
    // One start is enough, because the first settings query keeps accepting deliveries; each case
    // overwrites the last.
    store->start(token, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->settingsQueries[0]->deliver(c.settings);
        settle();
        const bool complete = c.state == MacAccountSetupState::complete;
        EXPECT_EQ(*store->accountSetupState, c.state);
        EXPECT_EQ(store->snapshot->accountSetupStatus,
                  complete ? std::optional<std::string>("complete") : std::nullopt);
        EXPECT_EQ(store->snapshot->hasCompletedOnboarding, complete);
        EXPECT_FALSE(store->snapshot->hasSkippedOnboarding);
    }
}

// Each query's failure becomes one error-level log line with its own prefix followed by the
// exception text. The snapshot, setup state and routineActionError stay as loaded, and no query is
// reopened.
TEST_F(WebsiteBlockingStoreTest, AFailedQueryIsOnlyLogged) {
    store->start(token, true);
    deliverAll();
    const std::vector<std::pair<std::function<void()>, std::string>> failures{
        {[&] { backend->blocklistQueries[0]->fail(failure("offline")); },
         "Website blocklists observation failed: offline"},
        {[&] { backend->filterQueries[0]->fail(failure("offline")); }, "Website filters observation failed: offline"},
        {[&] { backend->routineQueries[0]->fail(failure("offline")); },
         "Scheduled website blocking observation failed: offline"},
        {[&] { backend->settingsQueries[0]->fail(failure("offline")); },
         "Website blocking settings observation failed: offline"},
    };
    std::vector<std::string> expectedLog;
    // All four failures are raised before a single settle, so the expected log order is the order
    // in which they were raised.
    for (const auto& [fail, line] : failures) {
        fail();
        expectedLog.push_back(line);
    }
    settle();
    EXPECT_EQ(log->messages(), expectedLog);
    for (const platform::LogEntry& entry : log->entries()) {
        EXPECT_EQ(entry.level, platform::LogLevel::error);
        EXPECT_EQ(entry.category, "WebsiteBlockingStore");
    }
    EXPECT_EQ(*store->snapshot, loadedSnapshot());
    EXPECT_EQ(*store->accountSetupState, MacAccountSetupState::complete);
    EXPECT_EQ(*store->routineActionError, std::nullopt);
    EXPECT_EQ(backend->journal, openAll) << "nothing reopened";
}

// A token of another deployment is refused on every query alike; the sign-in says so, not each query.
TEST_F(WebsiteBlockingStoreTest, ARefusedTokenIsPublishedOnceAndNotLogged) {
    std::vector<bool> published;
    const auto watching = store->isTokenRefused.publisher().sink([&](bool refused) { published.push_back(refused); });
    const auto refusal = [] {
        // An auth-kind ClientError; the store treats this kind as a refused token rather than a
        // failure to log.
        return std::make_exception_ptr(sync::ClientError::auth("The token is not valid for identity version Some(0)"));
    };
    // start selects which start's queries to fail: 0 for the first start, 1 for the second.
    const auto failEveryQuery = [&](std::size_t start) {
        backend->blocklistQueries[start]->fail(refusal());
        backend->filterQueries[start]->fail(refusal());
        backend->routineQueries[start]->fail(refusal());
        backend->settingsQueries[start]->fail(refusal());
        settle();
    };
    store->start(token, true);
    failEveryQuery(0);
    EXPECT_TRUE(*store->isTokenRefused);
    EXPECT_EQ(log->messages(), std::vector<std::string>{});

    // The next start's queries have not been refused yet; a reset's have none.
    store->start(token, false);
    EXPECT_FALSE(*store->isTokenRefused);
    failEveryQuery(1);
    store->reset();
    EXPECT_FALSE(*store->isTokenRefused);
    // Only true values are counted. Four refusals per start yield one true each, so two starts
    // give 2.
    EXPECT_EQ(std::ranges::count(published, true), 2) << "once for each start's four refusals";
    EXPECT_EQ(log->messages(), std::vector<std::string>{});
}

// start(token, false) keeps both the data and the shown error. start with true, here with another
// token, returns the snapshot to empty, the setup state to loading, the blocklist flag to false
// and the error to nullopt.
TEST_F(WebsiteBlockingStoreTest, StartingWithoutResetKeepsTheDataAndWithResetForgetsIt) {
    store->start(token, true);
    deliverAll();
    store->routineActionError = "Earlier failure";
    store->start(token, false);
    EXPECT_EQ(*store->snapshot, loadedSnapshot());
    EXPECT_EQ(*store->routineActionError, "Earlier failure");
    store->start(AuthToken("token-b"), true);
    EXPECT_EQ(*store->snapshot, WebsiteBlockingSnapshot::empty());
    EXPECT_EQ(*store->accountSetupState, MacAccountSetupState::loading);
    EXPECT_FALSE(*store->hasLoadedBlocklists);
    EXPECT_EQ(*store->routineActionError, std::nullopt);
}

// The callbacks below run before reset, but their updates are still waiting on the actor. After
// the queries are cancelled, those updates must be dropped.
TEST_F(WebsiteBlockingStoreTest, DropsDeliveriesQueuedBeforeTheirQueriesWereCancelled) {
    store->start(token, true);
    backend->routineQueries[0]->deliver(std::vector{routine("r1", true)});
    backend->settingsQueries[0]->deliver(WebsiteBlockingUserSettings{.hasCompletedOnboarding = true});
    store->reset();
    settle();
    EXPECT_EQ(*store->snapshot, WebsiteBlockingSnapshot::empty());
    EXPECT_EQ(*store->accountSetupState, MacAccountSetupState::loading);

    store->start(token, true);
    backend->blocklistQueries[1]->deliver(std::vector{blocklist("old")});
    // The same holds when a restart with reset, not a sign-out, cancels the query between delivery
    // and settle.
    store->start(AuthToken("token-b"), true);
    settle();
    EXPECT_FALSE(*store->hasLoadedBlocklists);
}

// r1 is delivered as true, which confirms it, so it is pruned. r2's delivered true contradicts the
// optimistic false, so it is kept. r3 arrives without an activation and is kept. gone is not
// delivered and is kept. A start with reset clears the map.
TEST_F(WebsiteBlockingStoreTest, PrunesOptimisticActivationsThatTheDeliveredRoutinesConfirm) {
    store->start(token, true);
    store->optimisticRoutineActivationById = {{"r1", true}, {"r2", false}, {"r3", true}, {"gone", true}};
    backend->routineQueries[0]->deliver(
        std::vector{routine("r1", true), routine("r2", true), routine("r3", std::nullopt)});
    settle();
    EXPECT_EQ(*store->optimisticRoutineActivationById,
              (std::map<std::string, bool>{{"r2", false}, {"r3", true}, {"gone", true}}));
    store->start(token, true);
    EXPECT_TRUE(store->optimisticRoutineActivationById->empty());
}

// The rows each step lists, as the title and status the popover shows.
std::vector<std::string> shown(const std::vector<MacRoutine>& rows) {
    std::vector<std::string> texts;
    // One string per row, "title status", such as "Evenings On".
    for (const MacRoutine& row : rows) texts.push_back(row.title + " " + row.statusLabel);
    return texts;
}

// routineRows hands out a cached result until the snapshot or the focus session changes; each step
// checks the rows against macRoutines computed directly.
TEST_F(WebsiteBlockingStoreTest, ListsTheRoutineRowsAfreshForEachSnapshotAndFocusSession) {
    const FocusSession idle{.id = "s1"};
    const FocusSession focusing{.id = "s1", .state = FocusSessionState::focus};
    store->start(token, true);
    EXPECT_TRUE(store->routineRows(std::nullopt)->empty()) << "nothing delivered yet";
    deliverAll();

    const auto first = store->routineRows(std::nullopt);
    EXPECT_EQ(*first, macRoutines(*store->snapshot, std::nullopt));
    // Compares the returned handles, not their contents: an unchanged snapshot and session must
    // return the cached result.
    EXPECT_EQ(store->routineRows(std::nullopt), first) << "the same snapshot and session: not worked out again";

    auto renamed = routine("r1", false);
    renamed.name = "Mornings";
    // Each step applies its change, settles, and then asks for rows with its session. The steps
    // run in order, so each builds on the previous one.
    const struct {
        const char* step;
        std::function<void()> change;
        std::optional<FocusSession> session;
        std::vector<std::string> rows;
    } steps[] = {
        {"a focus session adds the Deep Work row", [] {}, idle, {"Deep Work Inactive", "Evenings On"}},
        {"its state changes that row", [] {}, focusing, {"Deep Work Active", "Evenings On"}},
        {"a delivered routine changes its row",
         [&] { backend->routineQueries.back()->deliver(std::vector{renamed}); },
         focusing,
         {"Deep Work Active", "Mornings Off"}},
        {"without a session the Deep Work row goes", [] {}, std::nullopt, {"Mornings Off"}},
        {"signing out forgets them", [&] { store->reset(); }, std::nullopt, {}},
    };
    for (const auto& step : steps) {
        step.change();
        settle();
        const auto rows = store->routineRows(step.session);
        EXPECT_EQ(shown(*rows), step.rows) << step.step;
        EXPECT_EQ(*rows, macRoutines(*store->snapshot, step.session)) << step.step;
    }
    // A change builds new rows rather than editing old ones, so the first handle still lists only
    // Evenings.
    EXPECT_EQ(shown(*first), std::vector<std::string>{"Evenings On"}) << "rows handed out earlier stay as they were";
}

// Site strings reach the backend exactly as given, blanks and spaces included. A blocklist without
// a name is saved under "Routine". A successful save cancels and reopens the four queries, but the
// snapshot stays as it is until they answer.
TEST_F(WebsiteBlockingStoreTest, SavesADistractionSetUntrimmedAndReopensTheQueries) {
    store->start(token, true);
    deliverAll();
    EXPECT_TRUE(run(store->saveDistractionSet(token, blocklist("b1", std::nullopt), {" ", "  news.example "}, {})));
    EXPECT_THAT(backend->writes, ElementsAre(Write{.name = "blocked_lists:updateBlocklist",
                                                   .tokenRawValue = "token-a",
                                                   .id = "b1",
                                                   .blocklistName = "Routine",
                                                   .strings = {" ", "  news.example "}}));
    EXPECT_EQ(backend->journal, concat(concat(openAll, cancelAll), openAll));
    EXPECT_EQ(*store->snapshot, loadedSnapshot()) << "kept until the queries answer";

    // No sites is accepted when a filter is chosen; here the blocklist's own name "Work" is
    // written.
    EXPECT_TRUE(run(store->saveDistractionSet(token, blocklist("b1"), {}, {"f1"})));
    EXPECT_EQ(backend->writes.back().strings, std::vector<std::string>{});
    EXPECT_EQ(backend->writes.back().selectedFilters, std::vector<std::string>{"f1"});
    EXPECT_EQ(backend->writes.back().blocklistName, std::optional<std::string>("Work"));
}

// Validation runs before the busy check, so invalid input is reported even while a save is held.
TEST_F(WebsiteBlockingStoreTest, RefusesAnEmptySetOrADraftWithErrorsEvenWhileBusy) {
    store->start(token, true);
    // Holding mutations keeps the first save suspended, which leaves the store busy for the checks
    // below.
    backend->mutations.hold();
    auto running = tidewell::testing::start(mainActor.context(),
                                            store->saveDistractionSet(token, blocklist("b1"), {"a.example"}, {}));
    settle();
    ASSERT_TRUE(*store->isPerformingRoutineAction);

    EXPECT_FALSE(run(store->saveDistractionSet(token, blocklist("b1"), {" ", "\n\t"}, {})));
    EXPECT_EQ(*store->routineActionError, "Add at least one custom site or category.");
    // Draft errors are joined with newlines in a fixed order: name, days, blocklists.
    EXPECT_FALSE(run(store->saveRoutine(token, MacRoutine{.id = "r1"},
                                        MacRoutineDraft{.name = "  ", .startTimeHour = 9, .endTimeHour = 17})));
    EXPECT_EQ(*store->routineActionError,
              "Session name is required.\nAt least one day must be selected.\nSelect at least one blocklist.");

    // Busy: refused without a word, the shown error kept.
    EXPECT_FALSE(run(store->saveRoutine(token, MacRoutine{.id = "r1"}, validDraft())));
    EXPECT_EQ(*store->routineActionError,
              "Session name is required.\nAt least one day must be selected.\nSelect at least one blocklist.");
    // Only the held save reached the backend; each refused call wrote nothing.
    EXPECT_EQ(backend->writes.size(), 1u);

    backend->mutations.release();
    settle();
    EXPECT_TRUE(running.result());
    EXPECT_FALSE(*store->isPerformingRoutineAction);
}

// A scheduled row is saved as a whole draft under the scheduled session's id r1, not the row id. A
// manual row sends only its blocklist ids, in the draft's order, under its own id.
TEST_F(WebsiteBlockingStoreTest, SavesAScheduledRoutineWholeAndTheDeepWorkRowByItsBlocklistsOnly) {
    store->start(token, true);
    const MacRoutine scheduled{.id = "row-1", .scheduledSession = routine("r1", true)};
    EXPECT_TRUE(run(store->saveRoutine(token, scheduled, validDraft())));
    MacRoutineDraft deepWork = validDraft();
    deepWork.blocklistIds = {"b2", "b1"};
    EXPECT_TRUE(run(
        store->saveRoutine(token, MacRoutine{.id = "focus-session-1", .kind = MacRoutine::Kind::manual}, deepWork)));
    EXPECT_THAT(backend->writes, ElementsAre(Write{.name = "scheduled_sessions:updateScheduledSession",
                                                   .tokenRawValue = "token-a",
                                                   .id = "r1",
                                                   .draft = validDraft()},
                                             Write{.name = "focus_sessions:updateFocusSessionBlocklists",
                                                   .tokenRawValue = "token-a",
                                                   .id = "focus-session-1",
                                                   .strings = {"b2", "b1"}}));
}

// A failed save shows a fixed message, then a newline and the exception text when the text is
// non-empty; with an empty text the fixed message stands alone. The busy flag is cleared, and
// nothing is reopened.
TEST_F(WebsiteBlockingStoreTest, AFailedSaveShowsItsMessageWithTheDescriptionWhenThereIsOne) {
    store->start(token, true);
    backend->mutations.failNext("blocked_lists:updateBlocklist", failure("Server down"));
    EXPECT_FALSE(run(store->saveDistractionSet(token, blocklist("b1"), {"a.example"}, {})));
    EXPECT_EQ(*store->routineActionError, "Tidewell could not save this distraction set.\nServer down");
    EXPECT_FALSE(*store->isPerformingRoutineAction);

    backend->mutations.failNext("scheduled_sessions:updateScheduledSession", failure(""));
    EXPECT_FALSE(run(store->saveRoutine(token, MacRoutine{.scheduledSession = routine("r1", true)}, validDraft())));
    EXPECT_EQ(*store->routineActionError, "Tidewell could not save this routine.");
    EXPECT_EQ(backend->journal, openAll) << "nothing reopened after a failure";
}

// The wrapper forwards observation to the shared backend, so its journal still records the
// fallback store's opens. Saves fail with the usual prefix, provisioning writes one log line, and
// no write reaches the backend.
TEST_F(WebsiteBlockingStoreTest, WithoutAWriterSavesFailAndProvisioningOnlyLogs) {
    auto observerOnly = std::make_shared<testing::ObserverOnlyBackend>(backend);
    auto fallbackStore = WebsiteBlockingStore::create(
        observerOnly, nullptr, nullptr,
        platform::Logger(std::string(platform::tidewellLogSubsystem), "WebsiteBlockingStore", log), mainActor);
    fallbackStore->start(token, true);
    EXPECT_FALSE(run(fallbackStore->saveDistractionSet(token, blocklist("b1"), {"a.example"}, {})));
    EXPECT_THAT(*fallbackStore->routineActionError,
                ::testing::Optional(::testing::StartsWith("Tidewell could not save this distraction set.\n")));
    EXPECT_FALSE(run(fallbackStore->saveRoutine(token, MacRoutine{.id = "s"}, validDraft())));
    EXPECT_THAT(*fallbackStore->routineActionError,
                ::testing::Optional(::testing::StartsWith("Tidewell could not save this routine.\n")));
    run(fallbackStore->provisionOnboarding(token));
    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_THAT(log->messages()[0], ::testing::StartsWith("Onboarding provisioning failed: "));
    EXPECT_TRUE(backend->writes.empty());
    EXPECT_EQ(backend->journal, openAll);
}

// Provisioning proceeds although the busy flag is set, and on success it reopens the queries. On
// failure it only logs, leaving both the busy flag and onboardingError untouched.
TEST_F(WebsiteBlockingStoreTest, ProvisioningIgnoresTheBusyFlagAndReopensTheQueriesOnSuccess) {
    store->start(token, true);
    store->isPerformingRoutineAction = true;
    run(store->provisionOnboarding(token));
    EXPECT_EQ(backend->journal, concat(concat(openAll, cancelAll), openAll));

    backend->mutations.failNext("user_settings:ensureOnboardingProvisioned", failure("Server down"));
    run(store->provisionOnboarding(token));
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Onboarding provisioning failed: Server down"});
    EXPECT_TRUE(*store->isPerformingRoutineAction);
    EXPECT_EQ(*store->onboardingError, std::nullopt);
}

// Both operations are held while the store signs out; when released they finish, but neither
// reopens a query.
TEST_F(WebsiteBlockingStoreTest, AWriteEndingAfterSignOutOrATokenChangeReopensNothing) {
    store->start(token, true);
    backend->mutations.hold();
    auto save = tidewell::testing::start(mainActor.context(),
                                         store->saveDistractionSet(token, blocklist("b1"), {"a.example"}, {}));
    auto provisioning = tidewell::testing::start(mainActor.context(), store->provisionOnboarding(token));
    settle();
    store->reset();
    backend->mutations.release();
    settle();
    ASSERT_TRUE(save.done());
    ASSERT_TRUE(provisioning.done());
    EXPECT_EQ(backend->journal, concat(openAll, cancelAll));

    store->start(token, true);
    backend->mutations.hold();
    auto later = tidewell::testing::start(mainActor.context(),
                                          store->saveDistractionSet(token, blocklist("b1"), {"a.example"}, {}));
    settle();
    // The token change cancels and reopens the queries itself, so the journal is measured after
    // it. Releasing the old save must add nothing.
    store->start(AuthToken("token-b"), true);
    const std::size_t journalBefore = backend->journal.size();
    backend->mutations.release();
    settle();
    ASSERT_TRUE(later.done());
    EXPECT_EQ(backend->journal.size(), journalBefore);
}

}  // namespace
}  // namespace tidewell
