/*
 * Exercises the live queries of ConvexFocusSessionClient against the fake deployment. A reporter
 * turns each result an observation hands its callback into a line of text, and Reports drops
 * consecutive repeats before the line reaches an inbox the test thread takes from. Observations
 * are opened, cancelled and released on the main actor through onMain, and the fixture's
 * observations list keeps them alive. The tests follow a failed query through its removal from the
 * query set, a back-off on the fixture's clock and a fresh subscription. They also check
 * connection counts, cancellation, decoding failures, the waiting-for-connection flag and that the
 * token stays out of the logs.
 */
#include "account/ConvexFocusSessionClient.h"

#include "account/support/FacadeFixture.h"
#include "support/CapturedConvexLog.h"
#include "support/Inbox.h"
#include "sync/client/app/ErrorDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <thread>

// The facade's live queries, end to end against a fake deployment.
namespace tidewell {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::Inbox;

// What a callback was given, one line per result. Consecutive repeats count
// once: the sync client hands a query's value on again with every transition
// of its connection.
class Reports final {
public:
    // On the main actor.
    void put(std::string line) {
        // last_ keeps the previous line across calls, so a value that changes and then changes
        // back is still reported twice.
        if (line == last_) return;
        last_ = line;
        inbox_.put(std::move(line));
    }
    std::string take() { return inbox_.take(); }
    std::size_t size() const { return inbox_.size(); }

private:
    std::optional<std::string> last_;
    Inbox<std::string> inbox_;
};

// Each summary reduces a record to the fields the tests compare: the id and raw state of a
// session, the four stats fields, a settings timezone or "?", and the latest build of a release
// policy.
std::string summary(const FocusSession& session) {
    return session.id + " " + std::string(rawValue(session.state));
}
std::string summary(const FocusStats& stats) {
    return fmt::format("{} {} {} {}", stats.dailyMinutes, stats.weeklyMinutes, stats.yearlyMinutes, stats.timezone);
}
std::string summary(const WebsiteBlocklist& blocklist) {
    return blocklist.id;
}
std::string summary(const WebsiteFilter& filter) {
    return filter.id;
}
std::string summary(const ScheduledWebsiteBlockingSession& routine) {
    return routine.id;
}
std::string summary(const WebsiteBlockingUserSettings& settings) {
    return settings.timezone.value_or("?");
}
std::string summary(const MacReleasePolicy& policy) {
    return policy.latestBuild;
}
// Every summary is followed by ';', so an empty vector gives "" and two blocklists give "b1;b2;".
template <class T>
std::string summary(const std::vector<T>& records) {
    std::string text;
    for (const auto& record : records) text += summary(record) + ";";
    return text;
}
// An absent optional shows as "none", which is what a JSON null becomes for the queries with an
// optional result.
template <class T>
std::string summary(const std::optional<T>& record) {
    return record ? summary(*record) : "none";
}

// Reports every result as a line of text.
template <class T>
ObservationHandler<T> reporter(Reports& events) {
    // A failure line is "failure: " plus testing::describe of the exception, for example "failure:
    // ServerError: The deployment is restarting".
    return [&events](ObservationResult<T> result) {
        events.put(result ? summary(*result) : "failure: " + testing::describe(result.error()));
    };
}

// One row per query: its function path, a record the fake serves, and the line that record must
// produce.
struct LiveQuery {
    std::string path;
    json record;
    std::string shown;
    // What a JSON null shows: no value, or for the one query without an
    // optional form, a decoding failure.
    std::string shownForNull;
    // signsIn is false only for the release policy, whose opener ignores the token.
    bool signsIn = true;
    std::function<std::shared_ptr<FocusSessionObservation>(const ConvexFocusSessionClient&, const AuthToken&, Reports&)>
        open;
};

// A routine record with the members it is shown to decode from. Removing name later makes the
// whole routines query fail.
const json routine{{"_id", "r1"},       {"name", "Mornings"},  {"startTimeHour", 9},     {"startTimeMinute", 0},
                   {"endTimeHour", 12}, {"endTimeMinute", 30}, {"repeatOn", {"monday"}}, {"blocklistIds", {"b1"}}};

// The tests index into this order: 0 is the focus session, 2 the blocklists, 3 the filters, 4 the
// routines and 5 the settings. The filters handler takes a plain vector rather than an optional,
// so its null shows as an InternalError.
const std::vector<LiveQuery> liveQueries{
    {"focus_sessions:getFocusSession",
     {{"_id", "fs1"}, {"session_state", "break"}},
     "fs1 break",
     "none",
     true,
     [](const auto& facade, const auto& token, auto& events) {
         return facade.observeFocusSession(token, reporter<std::optional<FocusSession>>(events));
     }},
    {"user_settings:getCurrentFocusStats",
     {{"dailyMinutes", 25}, {"weeklyMinutes", 90.5}, {"yearlyMinutes", 0}, {"timezone", "Europe/Paris"}},
     "25 90.5 0 Europe/Paris",
     "none",
     true,
     [](const auto& facade, const auto& token, auto& events) {
         return facade.observeFocusStats(token, reporter<std::optional<FocusStats>>(events));
     }},
    {"blocked_lists:getBlocklists", json::array({{{"_id", "b1"}, {"name", "Social"}}, {{"_id", "b2"}}}), "b1;b2;",
     "none", true,
     [](const auto& facade, const auto& token, auto& events) {
         return facade.observeBlocklists(token, reporter<std::optional<std::vector<WebsiteBlocklist>>>(events));
     }},
    {"filters:getFilters", json::array({{{"_id", "f1"}, {"name", "News"}}}), "f1;", "failure: InternalError: ", true,
     [](const auto& facade, const auto& token, auto& events) {
         return facade.observeFilters(token, reporter<std::vector<WebsiteFilter>>(events));
     }},
    {"scheduled_sessions:getScheduledSessions", json::array({routine}), "r1;", "none", true,
     [](const auto& facade, const auto& token, auto& events) {
         return facade.observeScheduledSessions(
             token, reporter<std::optional<std::vector<ScheduledWebsiteBlockingSession>>>(events));
     }},
    {"user_settings:getUserSettings",
     {{"timezone", "Asia/Tokyo"}, {"hasCompletedOnboarding", true}},
     "Asia/Tokyo",
     "none",
     true,
     [](const auto& facade, const auto& token, auto& events) {
         return facade.observeUserSettings(token, reporter<std::optional<WebsiteBlockingUserSettings>>(events));
     }},
    {"downloads:getMacReleasePolicy",
     MacReleasePolicy{
         .latestVersion = "2.1", .latestBuild = "120", .minimumSupportedBuild = "90", .updateMessage = "Hi"}
         .toJson(),
     "120", "none", false,
     [](const auto& facade, const auto&, auto& events) {
         // The release policy needs no token. Its record is produced with MacReleasePolicy::toJson
         // rather than written out by hand.
         return facade.observeMacReleasePolicy(reporter<std::optional<MacReleasePolicy>>(events));
     }},
};

// Adds per-test Reports, opening on the main actor and waiting for a query's removal to the shared
// FacadeFixture.
class ConvexFocusSessionClientTest : public testing::FacadeFixture {
protected:
    // Kept by the fixture: a value already on its way may reach them until
    // tear-down has released every observation.
    Reports& newReports() { return reports_.emplace_back(); }
    // The observation is opened and stored within one main-actor call, the same actor on which the
    // tests later cancel and clear the observations.
    void open(const LiveQuery& query, const ConvexFocusSessionClient& client, Reports& events) {
        onMain([&] { observations.push_back(query.open(client, token, events)); });
    }

    // The connection's query set no longer holds a query.
    void awaitRemoval() {
        // Skips ModifyQuerySet messages that only add, and returns at the first one that removes.
        // Tests wait for it before advancing the clock toward a retry.
        for (;;) {
            const json change = deployment->next_message_of_type("ModifyQuerySet");
            if (std::ranges::any_of(change.at("modifications"),
                                    [](const json& modification) { return modification.at("type") == "Remove"; })) {
                return;
            }
        }
    }

private:
    // A std::list never moves its elements, so the references returned by newReports and held by
    // the reporters stay valid as more are added.
    std::list<Reports> reports_;
};

// A named function, so that EXPECT_PRED2 prints both the line and the prefix when the check fails.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.starts_with(prefix);
}

// Each query gets a fresh client and is taken through its record, a null and a server failure.
// After a failure, the query is removed and added again after firstRetryDelay. Advancing by 1 ms
// less, and then by the last 1 ms, shows the retry fires at exactly that delay.
TEST_F(ConvexFocusSessionClientTest, EveryLiveQueryDeliversRecordsNullAndFailuresAndSubscribesAgain) {
    deployment->serve({});
    for (const auto& query : liveQueries) {
        SCOPED_TRACE(query.path);
        const auto client = facade();
        deployment->set_query_value(query.path, query.record);
        Reports& events = newReports();
        open(query, client, events);
        EXPECT_EQ(events.take(), query.shown);

        // Null shows as "none" for the optional queries. For filters it is a decoding failure,
        // which goes through the same retry as any other failure.
        deployment->set_query_value(query.path, nullptr);
        EXPECT_PRED2(startsWith, events.take(), query.shownForNull);
        if (query.shownForNull.starts_with("failure")) {
            // Subscribed again after the back-off: the record is back.
            awaitRemoval();
            deployment->set_query_value(query.path, query.record);
            advanceClock(ConvexFocusSessionClient::firstRetryDelay);
            EXPECT_EQ(events.take(), query.shown);
        }

        deployment->fail_query(query.path, "The deployment is restarting");
        EXPECT_EQ(events.take(), "failure: ServerError: The deployment is restarting");
        awaitRemoval();
        deployment->set_query_value(query.path, query.record);
        advanceClock(ConvexFocusSessionClient::firstRetryDelay - 1ms);
        advanceClock(1ms);
        EXPECT_EQ(events.take(), query.shown);

        // After the cancel the connection closes, and clearing must deliver nothing more.
        // forget_messages keeps this query's messages out of the next query's reads.
        onMain([&] { observations.back()->cancel(); });
        deployment->wait_until_no_connection_is_open();
        onMain([&] { observations.clear(); });
        EXPECT_EQ(events.size(), 0u);
        deployment->forget_messages();
    }
}

// A refusal is told by the protocol's AuthError, which the sync client's own
// tests drive; a failure's words never make one.
TEST_F(ConvexFocusSessionClientTest, AQueryFailureWhoseWordsLookLikeARefusalIsNoRefusal) {
    test::FakeDeployment::Backend backend;
    backend.query_values["focus_sessions:getFocusSession"] = nullptr;
    deployment->serve(std::move(backend));
    const auto client = facade();
    // Each result: a value, or the failure.
    Inbox<std::exception_ptr> results;
    onMain([&] {
        observations.push_back(
            client.observeFocusSession(token, [&results](ObservationResult<std::optional<FocusSession>> result) {
                // A success is put as nullptr and a failure as its exception, so one inbox tells
                // the two apart.
                results.put(result ? nullptr : result.error());
            }));
    });
    // The first result must be a value: the null record decodes as no session.
    ASSERT_EQ(results.take(), nullptr);
    deployment->fail_query("focus_sessions:getFocusSession", "AuthError: token refused for identity version 1");

    const auto failure = results.take();
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(sync::isAuthRefusal(failure)) << testing::describe(failure);
    onMain([&] { observations.clear(); });
}

// The Authenticate message names a User token and carries rawValue unchanged. With no value set,
// the query reports "none".
TEST_F(ConvexFocusSessionClientTest, SignsInWithTheTokenItWasGiven) {
    deployment->serve({});
    const auto client = facade();
    Reports& events = newReports();
    open(liveQueries.front(), client, events);
    const json authenticate = deployment->next_message_of_type("Authenticate");
    EXPECT_EQ(authenticate.at("tokenType"), "User");
    EXPECT_EQ(authenticate.at("value"), token.rawValue);
    EXPECT_EQ(events.take(), "none");
}

// There is one connection per observation: seven opens leave seven connections open. Every other
// inbox is still empty at the end, so no query heard another query's change.
TEST_F(ConvexFocusSessionClientTest, SevenLiveQueriesKeepSevenConnectionsAndHearOnlyTheirOwnChanges) {
    deployment->serve({});
    for (const auto& query : liveQueries) deployment->set_query_value(query.path, query.record);
    const auto client = facade();
    std::vector<std::unique_ptr<Reports>> inboxes;
    for (const auto& query : liveQueries) {
        inboxes.push_back(std::make_unique<Reports>());
        open(query, client, *inboxes.back());
    }
    for (std::size_t index = 0; index < liveQueries.size(); ++index) {
        EXPECT_EQ(inboxes[index]->take(), liveQueries[index].shown) << liveQueries[index].path;
    }
    deployment->wait_until_open_connections_are(liveQueries.size());

    // Two observations of one query run on connections of their own.
    Reports& second = newReports();
    // A second observation of the blocklists gets a connection of its own. A change to that
    // query's value reaches both observations.
    open(liveQueries[2], client, second);
    EXPECT_EQ(second.take(), "b1;b2;");
    deployment->set_query_value("blocked_lists:getBlocklists", json::array({{{"_id", "b3"}}}));
    EXPECT_EQ(inboxes[2]->take(), "b3;");
    EXPECT_EQ(second.take(), "b3;");

    // Released without a cancel, every connection closes.
    onMain([&] { observations.clear(); });
    deployment->wait_until_no_connection_is_open();
    for (const auto& inbox : inboxes) EXPECT_EQ(inbox->size(), 0u);
}

// Filters turn a null into a decoding failure on every subscription, which drives the back-off.
// The delay doubles from 1 s and is capped at 60 s: 1, 2, 4, 8, 16, 32, then 60 twice, because 64
// exceeds the cap. For each delay, 1 ms short leaves one timer pending, and the last millisecond
// adds the query again. No new line reaches Reports during the repeated failures.
TEST_F(ConvexFocusSessionClientTest, FailuresInARowAreDeliveredOnceAndRetriedWithGrowingDelays) {
    deployment->serve({});
    const auto client = facade();
    Reports& events = newReports();
    // Filters fail to decode a null, each time the query is subscribed again.
    deployment->set_query_value("filters:getFilters", nullptr);
    open(liveQueries[3], client, events);
    EXPECT_PRED2(startsWith, events.take(), "failure: InternalError: ");

    for (const auto delay : {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
        SCOPED_TRACE(delay.count());
        awaitRemoval();
        advanceClock(delay - 1ms);
        // pendingCount is read on the main actor, where the retry timer lives.
        EXPECT_EQ(onMain([&] { return clock.pendingCount(); }), 1u);
        advanceClock(1ms);
        const json added = deployment->next_message_of_type("ModifyQuerySet");
        EXPECT_EQ(added.at("modifications").at(0).at("type"), "Add");
    }
    EXPECT_EQ(events.size(), 0u);

    // A value resets the back-off.
    awaitRemoval();
    deployment->set_query_value("filters:getFilters", json::array());
    advanceClock(60s);
    EXPECT_EQ(events.take(), "");
    deployment->set_query_value("filters:getFilters", nullptr);
    EXPECT_PRED2(startsWith, events.take(), "failure: InternalError: ");
    awaitRemoval();
    deployment->set_query_value("filters:getFilters", json::array({{{"_id", "f9"}}}));
    advanceClock(1s);
    EXPECT_EQ(events.take(), "f9;");
}

// With the sign-in failing, one failure reaches the callback and one retry timer is pending.
// Advancing 1 s runs that retry. After the cancel no timer is pending, and the deployment never
// saw a handshake.
TEST_F(ConvexFocusSessionClientTest, AFailedSignInIsDeliveredOnceAndTriedAgainUntilCancelled) {
    const auto client = facade(unreachableURL());
    Reports& events = newReports();
    open(liveQueries[0], client, events);
    EXPECT_PRED2(startsWith, events.take(), "failure: ");
    EXPECT_EQ(onMain([&] { return clock.pendingCount(); }), 1u);
    advanceClock(1s);
    onMain([&] { observations.back()->cancel(); });
    EXPECT_EQ(onMain([&] { return clock.pendingCount(); }), 0u);
    EXPECT_EQ(deployment->handshake_count(), 0u);
    EXPECT_EQ(events.size(), 0u);
}

TEST_F(ConvexFocusSessionClientTest, NothingReachesTheCallbackAfterCancel) {
    // Cancelled while signing in: neither the log-in's failure nor a subscription.
    for (const std::string& url : {unreachableURL(), deployment->url()}) {
        SCOPED_TRACE(url);
        const auto client = facade(url);
        Reports& events = newReports();
        // The observation is cancelled twice in a row; the second call must change nothing. Only a
        // weak reference is returned, so its expiry tells when the start task has released the
        // observation.
        auto observation = onMain([&] {
            auto opened = liveQueries[0].open(client, token, events);
            opened->cancel();
            opened->cancel();
            return std::weak_ptr(opened);
        });
        // The start task holds the observation until it ends.
        while (onMain([&] { return !observation.expired(); })) std::this_thread::yield();
        EXPECT_EQ(events.size(), 0u);
    }

    // Cancelled from the callback, with more results on their way.
    deployment->serve({});
    const auto client = facade();
    Reports& events = newReports();
    // The callback holds only a weak_ptr to its own observation, since a shared one would keep the
    // observation and its callback alive through each other. It cancels on the first result after
    // "none".
    onMain([&] {
        auto opened = std::make_shared<std::weak_ptr<FocusSessionObservation>>();
        auto observation =
            client.observeFocusSession(token, [&events, opened](ObservationResult<std::optional<FocusSession>> result) {
                const bool first = result && !*result;
                events.put(first ? "none" : "later");
                if (!first) opened->lock()->cancel();
            });
        *opened = observation;
        observations.push_back(observation);
    });
    EXPECT_EQ(events.take(), "none");
    // Held up, so that the later results may queue behind the first.
    std::promise<void> gate;
    // The posted task blocks the main actor until gate is set, so the two values and the failure
    // queue up before any of them is handled.
    mainActor.post([released = gate.get_future().share()] { released.wait(); });
    deployment->set_query_value("focus_sessions:getFocusSession", {{"_id", "fs2"}, {"session_state", "focus"}});
    deployment->set_query_value("focus_sessions:getFocusSession", {{"_id", "fs3"}, {"session_state", "idle"}});
    deployment->fail_query("focus_sessions:getFocusSession", "Gone");
    gate.set_value();
    // The sync client may skip to its newest result; either way, one is all.
    EXPECT_EQ(events.take(), "later");
    deployment->wait_until_no_connection_is_open();
    // Anything the sync client had queued has reached the main actor by now.
    onMain([] {});
    EXPECT_EQ(events.size(), 0u);
    // No retry timer remains, even though a failure was sent around the time of the cancel.
    onMain([&] { EXPECT_EQ(clock.pendingCount(), 0u); });
}

// A routine without name fails the whole routines query with a decoding error. The settings query,
// on its own connection, keeps updating. After the removal and the 1 s first retry, a list that
// decodes comes through again.
TEST_F(ConvexFocusSessionClientTest, ARecordThatDoesNotDecodeFailsTheQueryAndSparesTheOthers) {
    deployment->serve({});
    const auto client = facade();
    Reports& routines = newReports();
    Reports& settings = newReports();
    deployment->set_query_value("user_settings:getUserSettings", {{"timezone", "Asia/Tokyo"}});
    deployment->set_query_value("scheduled_sessions:getScheduledSessions", json::array({routine}));
    open(liveQueries[4], client, routines);
    open(liveQueries[5], client, settings);
    EXPECT_EQ(routines.take(), "r1;");
    EXPECT_EQ(settings.take(), "Asia/Tokyo");

    json withoutName = routine;
    withoutName.erase("name");
    deployment->set_query_value("scheduled_sessions:getScheduledSessions", json::array({routine, withoutName}));
    EXPECT_PRED2(startsWith, routines.take(), "failure: InternalError: ");
    deployment->set_query_value("user_settings:getUserSettings", {{"timezone", "Europe/Oslo"}});
    EXPECT_EQ(settings.take(), "Europe/Oslo");

    awaitRemoval();
    json second = routine;
    second["_id"] = "r2";
    deployment->set_query_value("scheduled_sessions:getScheduledSessions", json::array({routine, second}));
    advanceClock(1s);
    EXPECT_EQ(routines.take(), "r1;r2;");
}

// A shared DeploymentConnection's isWaitingForConnection is read on the main actor. Refusing two
// handshakes with 503 after a dropped connection makes it true, and it turns false again once the
// reconnection succeeds.
TEST_F(ConvexFocusSessionClientTest, LiveQueriesTellWhetherTidewellWaitsForTheirConnection) {
    deployment->serve({});
    const auto connection = onMain([] { return std::make_shared<DeploymentConnection>(); });
    const ConvexFocusSessionClient client(*platform::URL::fromString(deployment->url()), mainActor, clock, connection);
    const auto waiting = [&] { return onMain([&] { return *connection->isWaitingForConnection; }); };
    // The sync client reconnects on its own clock, so its states are awaited.
    const auto awaitWaiting = [&](bool expected) {
        // The 20 s deadline keeps a wrong state from hanging the test; the final read decides the
        // expectation.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (waiting() != expected && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return waiting();
    };
    Reports& events = newReports();
    open(liveQueries[0], client, events);
    EXPECT_EQ(events.take(), "none");
    EXPECT_FALSE(awaitWaiting(false));

    deployment->refuse_handshakes(503, "Down for a moment", 2);
    deployment->drop_connection();
    EXPECT_TRUE(awaitWaiting(true));
    EXPECT_FALSE(awaitWaiting(false));

    // A query closed while its connection is being made again waits no more.
    deployment->refuse_handshakes(503, "Down for good", 1000);
    deployment->drop_connection();
    EXPECT_TRUE(awaitWaiting(true));
    onMain([&] { observations.back()->cancel(); });
    // Read once, without awaiting: the cancel must already have cleared the flag when it returns
    // on the main actor.
    EXPECT_FALSE(waiting());
}

// Captures the sync client's log and stdout around a subscription and a mutation. The log must not
// be empty, so the check has lines to search, and neither the log nor stdout may contain rawValue.
TEST_F(ConvexFocusSessionClientTest, TheTokenReachesNoLog) {
    testing::CapturedConvexLog log;
    deployment->serve({});
    const auto client = facade();
    Reports& events = newReports();
    ::testing::internal::CaptureStdout();
    open(liveQueries[0], client, events);
    EXPECT_EQ(events.take(), "none");
    EXPECT_EQ(outcomeOf([&] { return client.createFocusSession(token); }), "ok");
    onMain([&] { observations.clear(); });
    deployment->wait_until_no_connection_is_open();
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(log.lines().empty());
    for (const auto& line : log.lines())
        EXPECT_EQ(line.message.find(token.rawValue), std::string::npos) << line.message;
    EXPECT_EQ(printed.find(token.rawValue), std::string::npos) << printed;
}

}  // namespace
}  // namespace tidewell
