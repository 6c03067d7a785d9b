/*
 * Drives BaseConvexClient directly, with no socket: each test subscribes, starts calls or sets a
 * token source, empties the outgoing queue with pop_next_message, and feeds in server messages
 * built by the fixtures to check snapshots, held call results and what a reconnect sends. The
 * coroutine operations set_auth_fetcher and restart run on a local io_context through run().
 * ScriptedFetcher stands in for the token source: it answers fetches in order from a list and
 * records each force_refresh flag. Every test gets a fresh client, so the order of subscribe,
 * drain and receive inside a test fixes the expected query ids, request ids and query-set
 * versions.
 */
#include "sync/client/base_client/base_convex_client.h"

#include "support/AsyncTesting.h"
#include "support/CapturedConvexLog.h"
#include "sync/client/base_client/ProtocolFixtures.h"
#include "sync/client/internal_fault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <vector>

namespace tidewell::sync {
namespace {

using namespace fixtures;
using platform::TryReceiveError;
using testing::ConvexLogLine;
using testing::runReady;
using testing::start;

// Builds the single-field argument object used throughout; its wire form is the
// [{"channel":"..."}] text in the expected messages.
Value::Object channel_args(std::string channel) {
    return {{"channel", Value::from(std::move(channel))}};
}

// A token fetcher that answers from a script and remembers how it was asked.
struct ScriptedFetcher {
    // The lambda returned by fetcher() captures this, so the ScriptedFetcher must outlive every
    // client that was handed one of its fetchers.
    explicit ScriptedFetcher(std::vector<FetchedToken> scripted) : answers(std::move(scripted)) {}

    std::vector<FetchedToken> answers;
    // One entry per fetch, in order; tests compare it to see which fetches asked for a forced
    // refresh.
    std::vector<bool> force_refresh_calls;

    TokenFetcher fetcher() {
        return [this](bool force_refresh) -> boost::asio::awaitable<FetchedToken> {
            force_refresh_calls.push_back(force_refresh);
            // The n-th fetch takes the n-th scripted answer; `at` throws std::out_of_range when
            // the client fetches more often than the script allows, so an unexpected extra fetch
            // fails the test instead of reading past the list.
            const auto answer = answers.at(force_refresh_calls.size() - 1);
            co_return answer;
        };
    }
};

// How the client took a server message: "snapshot", "nothing", or the
// reason to reconnect.
std::string outcome(const BaseConvexClient::Received& received) {
    // Received holds either a reconnect reason as its error, or an optional snapshot; an empty
    // optional means the message was taken but there was nothing to publish, as with Ping.
    if (!received) return received.error();
    return *received ? "snapshot" : "nothing";
}

class BaseConvexClientTest : public ::testing::Test {
protected:
    // Pops until the queue is empty, so each call returns only what was queued since the previous
    // drain; tests drain once to discard setup traffic they do not check.
    std::vector<ClientMessage> drain_queue() {
        std::vector<ClientMessage> messages;
        while (auto message = client.pop_next_message()) messages.push_back(std::move(*message));
        return messages;
    }

    void run(boost::asio::awaitable<void> operation) {
        // runReady runs the handlers already ready on the context; the scripted fetcher answers
        // without waiting, so the operation can finish within that pass before its result is read.
        auto started = start(context, std::move(operation));
        runReady(context);
        started.result();
    }

    // Applies a transition that must be accepted.
    QueryResults accept(ServerMessage message) {
        // EXPECT rather than ASSERT records a refusal but lets the test continue; the empty
        // QueryResults returned then keeps later lookups well defined.
        auto received = client.receive_message(std::move(message));
        EXPECT_TRUE(received && *received) << (received ? "no snapshot" : received.error());
        return received && *received ? **received : QueryResults{};
    }

    // Declared before client because members are built in declaration order, and the client takes
    // the context's executor when it is constructed.
    boost::asio::io_context context;
    BaseConvexClient client{context.get_executor()};
};

// "messages:list" and "messages.js:list" name the same query once canonicalised, so the second
// subscriber joins query 0 as ordinal 1 instead of adding a query, and reads the result the first
// transition stored.
TEST_F(BaseConvexClientTest, TwoSubscribersOfOneQueryShareItAndTheSecondSeesItsResultAtOnce) {
    const auto first = client.subscribe(path("messages:list"), channel_args("general"));
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{
                                 modify_query_set(0, 1, {add(0, "messages.js:list", R"([{"channel":"general"}])")})}));

    accept(transition(version(0, 0, 0), version(1, 0, 10), {updated(0, Value::from("hello"))}));
    const auto second = client.subscribe(path("messages.js:list"), channel_args("general"));
    EXPECT_EQ(drain_queue(), std::vector<ClientMessage>{}) << "the server already runs the query";
    EXPECT_EQ(first, (SubscriberId{QueryId{0}, 0}));
    EXPECT_EQ(second, (SubscriberId{QueryId{0}, 1}));
    const auto result = client.latest_results().get(second);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, FunctionResult(Value::from("hello")));
}

// Traced versions: general adds query 0 (0→1), random adds query 1 (1→2), general_again joins
// query 0 and sends nothing, dropping general leaves one subscriber and sends nothing, dropping
// general_again empties query 0 (2→3, remove), and the resubscription gets the new id 2 (3→4).
TEST_F(BaseConvexClientTest, QuerySetVersionsStepByOneWithEveryChange) {
    const auto general = client.subscribe(path("messages:list"), channel_args("general"));
    client.subscribe(path("messages:list"), channel_args("random"));
    const auto general_again = client.subscribe(path("messages:list"), channel_args("general"));
    client.unsubscribe(general);
    client.unsubscribe(general_again);
    const auto resubscribed = client.subscribe(path("messages:list"), channel_args("general"));

    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{
                                 modify_query_set(0, 1, {add(0, "messages.js:list", R"([{"channel":"general"}])")}),
                                 modify_query_set(1, 2, {add(1, "messages.js:list", R"([{"channel":"random"}])")}),
                                 modify_query_set(2, 3, {remove(0)}),
                                 modify_query_set(3, 4, {add(2, "messages.js:list", R"([{"channel":"general"}])")}),
                             }));
    EXPECT_EQ(resubscribed, (SubscriberId{QueryId{2}, 0})) << "ids are never given out again";
}

TEST_F(BaseConvexClientTest, TransitionsPublishOnlyChangedResultsAndKeepSharingTheRest) {
    const auto list = client.subscribe(path("messages:list"), {});
    const auto count = client.subscribe(path("messages:count"), {});
    // The query-set version is 2 here because the two subscriptions queued two modifications, 0→1
    // and 1→2. A failure with data becomes a ConvexError.
    const auto first = accept(transition(version(0, 0, 0), version(2, 0, 10),
                                         {updated(0, Value::from("a")), failed(1, "Not allowed", Value::int64(7))}));
    EXPECT_EQ(*first.get(count), FunctionResult(ConvexError{"Not allowed", Value::int64(7)}));

    const auto second = accept(
        transition(version(2, 0, 10), version(2, 0, 20), {updated(0, Value::from("a")), failed(1, "Server error")}));
    // get returns a pointer; equal pointers show that an unchanged value keeps the stored object
    // the earlier snapshot already shares.
    EXPECT_EQ(second.get(list), first.get(list)) << "an equal value is not written again";
    // Without data the failure becomes a plain ErrorMessage.
    EXPECT_EQ(*second.get(count), FunctionResult(ErrorMessage{"Server error"}));
    EXPECT_EQ(*first.get(count), FunctionResult(ConvexError{"Not allowed", Value::int64(7)}))
        << "an earlier snapshot never changes";

    const auto third = accept(transition(version(2, 0, 20), version(2, 0, 30), {updated(1, Value::int64(3))}));
    EXPECT_EQ(*third.get(count), FunctionResult(Value::int64(3)));
    const auto empty = accept(transition(version(2, 0, 30), version(2, 0, 40)));
    EXPECT_EQ(empty.results(), third.results()) << "a transition with no change still publishes";
}

// A start version that is not the client's current one is refused with "StartVersionMismatch". Its
// end timestamp still raises max_observed_timestamp, while results and the current version stay as
// they were, so the next transition from 1,0,10 is accepted.
TEST_F(BaseConvexClientTest, AMismatchedStartVersionChangesNothingButTheObservedTimestamp) {
    const auto list = client.subscribe(path("messages:list"), {});
    accept(transition(version(0, 0, 0), version(1, 0, 10), {updated(0, Value::from("a"))}));

    EXPECT_EQ(outcome(client.receive_message(
                  transition(version(0, 0, 0), version(1, 0, 99), {updated(0, Value::from("b"))}))),
              "StartVersionMismatch");
    EXPECT_EQ(client.max_observed_timestamp(), timestamp(99));
    EXPECT_EQ(*client.latest_results().get(list), FunctionResult(Value::from("a")));
    accept(transition(version(1, 0, 10), version(1, 0, 11)));
}

TEST_F(BaseConvexClientTest, ATransitionWhoseEndPrecedesItsStartIsRefusedAtOnce) {
    const auto list = client.subscribe(path("messages:list"), {});
    accept(transition(version(0, 0, 0), version(2, 1, 10), {updated(0, Value::from("a"))}));

    // Each case lowers exactly one of query-set version, identity version and timestamp: 1,1,20
    // and 2,0,20 are refused even though their timestamp rises, and 2,1,9 only goes back in time.
    for (const auto& backwards : {version(1, 1, 20), version(2, 0, 20), version(2, 1, 9)}) {
        EXPECT_EQ(
            outcome(client.receive_message(transition(version(2, 1, 10), backwards, {updated(0, Value::from("b"))}))),
            "EndVersionPrecedesStartVersion");
    }
    EXPECT_EQ(*client.latest_results().get(list), FunctionResult(Value::from("a")));
    accept(transition(version(2, 1, 10), version(2, 1, 11)));
}

// Every message in the table ends the connection, and its reason is the reconnect text. An absent
// identity version prints as None. A mutation response for an id that was never tracked counts as
// a server fault, not as something to skip.
TEST_F(BaseConvexClientTest, ServerMessagesThatEndTheConnectionYieldTheirReason) {
    const std::vector<std::pair<ServerMessage, std::string>> cases = {
        {{ServerMessage::TransitionChunk{"{", 1, 2, "t"}}, "Unexpected TransitionChunk message received"},
        {{ServerMessage::AuthError{"Token expired", 2, true}}, "AuthError: Token expired for identity version Some(2)"},
        {{ServerMessage::AuthError{"Token expired", std::nullopt, std::nullopt}},
         "AuthError: Token expired for identity version None"},
        {{ServerMessage::FatalError{"Overloaded"}}, "FatalError: Overloaded"},
        {mutation_response(7, Value::from("x")), "Invalid request id from server"},
    };
    testing::CapturedConvexLog log;
    for (const auto& [message, reason] : cases) {
        EXPECT_EQ(outcome(client.receive_message(message)), reason);
    }
    EXPECT_EQ(outcome(client.receive_message({ServerMessage::Ping{}})), "nothing");
    // An AuthError is also logged at error level with "Restarting protocol." after the reason.
    EXPECT_THAT(log.lines(), ::testing::Contains(ConvexLogLine{
                                 "convex", spdlog::level::err,
                                 "AuthError: Token expired for identity version Some(2). Restarting protocol."}));
}

// Request ids come from one counter shared by mutations and actions, given out in call order: 0,
// 1, 2 for the mutations and 3 for the action.
TEST_F(BaseConvexClientTest, MutationResultsAreHeldUntilAnAcceptedTransitionThenReleasedInRequestOrder) {
    testing::CapturedConvexLog log;
    auto first = client.mutation(path("messages:send"), channel_args("a"));
    auto second = client.mutation(path("messages:send"), channel_args("b"));
    auto failing = client.mutation(path("messages:send"), channel_args("c"));
    auto fetching = client.action(path("messages:fetch"), {});
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{
                                 mutation(0, "messages:send", R"([{"channel":"a"}])"),
                                 mutation(1, "messages:send", R"([{"channel":"b"}])"),
                                 mutation(2, "messages:send", R"([{"channel":"c"}])"),
                                 action(3, "messages:fetch", "[{}]"),
                             }));

    // A successful mutation with timestamp 20 is held, so nothing is published.
    EXPECT_EQ(outcome(client.receive_message(mutation_response(1, Value::from("second"), 20, {"wrote b"}))), "nothing");
    // A failure with data and no timestamp is also held, until the next accepted transition.
    EXPECT_EQ(outcome(client.receive_message(mutation_response(0, failure_with_data("Full", Value::int64(1))))),
              "nothing");
    client.receive_message(mutation_response(2, failure_message("Server error"), 25));
    client.receive_message(action_response(3, Value::from("fetched")));
    // A plain error message is released as soon as its response arrives, and so is every action
    // result.
    EXPECT_EQ(failing.tryReceive(), FunctionResult(ErrorMessage{"Server error"})) << "released at once";
    EXPECT_EQ(fetching.tryReceive(), FunctionResult(Value::from("fetched"))) << "released at once";
    // 25 is the highest timestamp any response carried, since the one for request 1 had 20.
    EXPECT_EQ(client.max_observed_timestamp(), timestamp(25));

    EXPECT_EQ(outcome(client.receive_message(transition(version(9, 9, 9), version(0, 0, 30)))), "StartVersionMismatch");
    EXPECT_EQ(first.tryReceive(), std::unexpected(TryReceiveError::empty)) << "a refused transition releases nothing";

    // An accepted transition at 19 releases request 0, which had no timestamp, but not request 1,
    // which needs a transition reaching 20.
    accept(transition(version(0, 0, 0), version(0, 0, 19)));
    EXPECT_EQ(first.tryReceive(), FunctionResult(ConvexError{"Full", Value::int64(1)}));
    EXPECT_EQ(second.tryReceive(), std::unexpected(TryReceiveError::empty)) << "waits for its timestamp, 20";
    accept(transition(version(0, 0, 19), version(0, 0, 20)));
    EXPECT_EQ(second.tryReceive(), FunctionResult(Value::from("second")));

    const auto lines = log.lines();
    EXPECT_THAT(lines, ::testing::Contains(
                           ConvexLogLine{"convex", spdlog::level::info, "Starting mutation messages:send with id 0"}));
    EXPECT_THAT(lines, ::testing::Contains(
                           ConvexLogLine{"convex", spdlog::level::info, "Starting action messages:fetch with id 3"}));
    // Log lines carried by a response are written to the "convex_logs" logger at debug level.
    EXPECT_THAT(lines, ::testing::Contains(ConvexLogLine{"convex_logs", spdlog::level::debug, "wrote b"}));
}

TEST_F(BaseConvexClientTest, AuthFetcherResultsDecideWhatIsSentAndTheIdentityVersion) {
    // Each set_auth_fetcher call fetches once, without a forced refresh, and takes the next
    // scripted answer: a token, a failure, then no token.
    ScriptedFetcher fetcher({FetchedToken("token-1"), std::unexpected("keychain locked"), FetchedToken(std::nullopt)});
    testing::CapturedConvexLog log;
    run(client.set_auth_fetcher(fetcher.fetcher()));
    run(client.set_auth_fetcher(fetcher.fetcher()));
    run(client.set_auth_fetcher(fetcher.fetcher()));
    run(client.set_auth_fetcher(std::nullopt));

    // The identity version in Authenticate goes up by one only for each message actually sent: 0
    // for token-1, then 1 for the fetch with no token, and 2 when the source is cleared.
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{
                                 authenticate(0, "token-1"),
                                 authenticate(1, std::nullopt),  // the failed fetch sent nothing
                                 authenticate(2, std::nullopt),
                             }));
    // Clearing the token source queues an Authenticate with no token but does not fetch, so only
    // three fetches were made.
    EXPECT_EQ(fetcher.force_refresh_calls, (std::vector<bool>{false, false, false}));
    EXPECT_THAT(log.lines(), ::testing::Contains(ConvexLogLine{"convex", spdlog::level::err,
                                                               "Auth token fetcher failed: keychain locked"}));
}

// What a new connection is sent: authentication, the whole query set in token
// order, then every request still waiting for its result, with its first id.
TEST_F(BaseConvexClientTest, RestartQueuesAuthenticationThenTheQuerySetThenTheRequestsToSendAgain) {
    // The second scripted answer serves restart, which fetches again with force_refresh set.
    ScriptedFetcher fetcher({FetchedToken("token-1"), FetchedToken("token-2")});
    run(client.set_auth_fetcher(fetcher.fetcher()));
    const auto zebra = client.subscribe(path("zebras:list"), {});
    client.subscribe(path("apples:list"), channel_args("b"));
    client.subscribe(path("apples:list"), channel_args("a"));
    // Query ids so far: zebra 0, apples b 1, apples a 2; zebra is removed again. The mutations
    // below get request ids 0 (pending) and 1 (held).
    client.unsubscribe(zebra);
    auto pending = client.mutation(path("messages:send"), channel_args("x"));
    auto held = client.mutation(path("messages:send"), channel_args("y"));
    accept(transition(version(0, 0, 0), version(4, 1, 5)));
    // The response for request 1 has timestamp 40, past the accepted transition's 5, so it stays
    // held.
    client.receive_message(mutation_response(1, Value::from("ok"), 40));
    drain_queue();
    client.subscribe(path("apples:list"), channel_args("c"));  // queued for the old connection, never sent

    run(client.restart());
    // After a restart the identity and query-set versions both begin at 0 again. The queries keep
    // their ids but are sent sorted by token text, so channel a comes before b and c. The request
    // that already had a response goes first, then the rest by request id.
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{
                                 authenticate(0, "token-2"),
                                 modify_query_set(0, 1,
                                                  {
                                                      add(2, "apples.js:list", R"([{"channel":"a"}])"),
                                                      add(1, "apples.js:list", R"([{"channel":"b"}])"),
                                                      add(3, "apples.js:list", R"([{"channel":"c"}])"),
                                                  }),
                                 mutation(1, "messages:send", R"([{"channel":"y"}])"),
                                 mutation(0, "messages:send", R"([{"channel":"x"}])"),
                             }));
    EXPECT_EQ(fetcher.force_refresh_calls, (std::vector<bool>{false, true}));

    accept(transition(version(0, 0, 0), version(1, 1, 50)));  // the server side starts again from nothing
    // The accepted transition at timestamp 50 reaches the held result's 40 and releases it.
    EXPECT_EQ(held.tryReceive(), FunctionResult(Value::from("ok")));
    // Query 1 is channel b; removing its only subscriber steps the new query-set version from 1 to
    // 2.
    client.unsubscribe(SubscriberId{QueryId{1}, 0});
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{modify_query_set(1, 2, {remove(1)})}));
}

TEST_F(BaseConvexClientTest, RestartWithoutATokenSendsTheQuerySetFirstEvenWhenEmpty) {
    // With no token source, restart sends no Authenticate, but it still sends the query set, even
    // when the set is empty.
    run(client.restart());
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{modify_query_set(0, 1, {})}));

    // Answers: token-1 for set_auth_fetcher, no token for the first restart, a failure for the
    // second.
    ScriptedFetcher fetcher({FetchedToken("token-1"), FetchedToken(std::nullopt), std::unexpected("offline")});
    run(client.set_auth_fetcher(fetcher.fetcher()));
    drain_queue();
    run(client.restart());
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{modify_query_set(0, 1, {})})) << "no token: no Authenticate";
    testing::CapturedConvexLog log;
    run(client.restart());
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{modify_query_set(0, 1, {})}));
    EXPECT_THAT(log.lines(),
                ::testing::Contains(ConvexLogLine{
                    "convex", spdlog::level::err,
                    "Auth fetcher failed during reconnect: offline. Skipping auth for this reconnect attempt."}));

    // The base is 0 because the restart reset the identity version and the skipped Authenticate
    // messages did not move it.
    run(client.set_auth_fetcher(std::nullopt));
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{authenticate(0, std::nullopt)}))
        << "the identity version went back to 0";
}

// A token the server keeps refusing is not offered forever: the third refusal
// in a row reaches every live query and every call still waiting, and the
// connection goes on without authentication.
TEST_F(BaseConvexClientTest, AServerThatKeepsRefusingTheTokenIsHeardByTheCallers) {
    // Five answers: one for set_auth_fetcher and one for each of the four restarts. The last
    // restart below does not fetch.
    ScriptedFetcher fetcher({FetchedToken("token-1"), FetchedToken("token-1"), FetchedToken("token-1"),
                             FetchedToken("token-1"), FetchedToken("token-1")});
    run(client.set_auth_fetcher(fetcher.fetcher()));
    const auto answered = client.subscribe(path("apples:list"), {});
    const auto waiting = client.subscribe(path("zebras:list"), {});
    // The end identity version 1 reflects the Authenticate that set_auth_fetcher sent.
    accept(transition(version(0, 0, 0), version(2, 1, 5), {updated(0, Value::from("apples"))}));
    auto call = client.mutation(path("messages:send"), channel_args("x"));
    // The identity version 0 in the refusal prints as Some(0) in the reason.
    const ServerMessage refusal{ServerMessage::AuthError{"Token invalid", 0, false}};
    const std::string refusal_text = "AuthError: Token invalid for identity version Some(0)";

    // Two refusals, an accepted transition, two more: the count starts again.
    for (const int round : {1, 2}) {
        EXPECT_EQ(outcome(client.receive_message(refusal)), refusal_text) << round;
        run(client.restart());
    }
    accept(transition(version(0, 0, 0), version(1, 1, 6)));
    for (const int round : {3, 4}) {
        EXPECT_EQ(outcome(client.receive_message(refusal)), refusal_text) << round;
        run(client.restart());
    }
    // Four refusals, never three in a row, so the call is still waiting.
    EXPECT_EQ(call.tryReceive(), std::unexpected(TryReceiveError::empty));
    drain_queue();

    testing::CapturedConvexLog log;
    // The third refusal in a row returns a snapshot instead of a reconnect reason, and it reaches
    // both the answered query and the one that never had a result.
    const auto given_up = client.receive_message(refusal);
    ASSERT_TRUE(given_up && *given_up) << outcome(given_up);
    const FunctionResult refused{
        ErrorMessage{.message = "Token invalid for identity version Some(0)", .authentication_refused = true}};
    EXPECT_EQ(*(*given_up)->get(answered), refused);
    EXPECT_EQ(*(*given_up)->get(waiting), refused);
    EXPECT_EQ(call.tryReceive(), refused);
    // The client then clears the token itself; the base is 1, one past the Authenticate that the
    // last restart sent with base 0.
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{authenticate(1, std::nullopt)}));
    EXPECT_THAT(log.lines(), ::testing::Contains(ConvexLogLine{
                                 "convex", spdlog::level::err,
                                 refusal_text + ". The token was refused 3 times in a row; going on without "
                                                "authentication."}));

    run(client.restart());
    // The call already received the refusal, so it is not sent again, and no Authenticate goes
    // out.
    EXPECT_EQ(drain_queue(),
              (std::vector<ClientMessage>{
                  modify_query_set(0, 1, {add(0, "apples.js:list", "[{}]"), add(1, "zebras.js:list", "[{}]")}),
              }))
        << "no token and the answered call is not sent again";
    // The initial fetch, then one forced fetch for each of the four restarts; the restart after
    // the client gave up fetched nothing.
    EXPECT_EQ(fetcher.force_refresh_calls, (std::vector<bool>{false, true, true, true, true}));
}

// The token source and a request reach the client by separate ways, so the
// refusal can come before what was asked with the token: a new query or call
// asked afterwards hears the refusal too, and no call runs without the
// identity, until a new token source is set.
TEST_F(BaseConvexClientTest, WhatIsAskedAfterTheTokenWasRefusedHearsTheRefusalUntilANewTokenSource) {
    // Three answers cover the fetches up to the final refusal; token-2 serves the new token source
    // set later.
    ScriptedFetcher fetcher(
        {FetchedToken("token-1"), FetchedToken("token-1"), FetchedToken("token-1"), FetchedToken("token-2")});
    run(client.set_auth_fetcher(fetcher.fetcher()));
    const ServerMessage refusal{ServerMessage::AuthError{"Token invalid", 0, false}};
    // With max_auth_errors_in_a_row refusals in a row, the first max-1 return a reconnect reason
    // (false), and the last returns a snapshot.
    for (int round = 1; round < BaseConvexClient::max_auth_errors_in_a_row; ++round) {
        EXPECT_FALSE(client.receive_message(refusal));
        run(client.restart());
    }
    ASSERT_TRUE(client.receive_message(refusal)) << "refused for good";
    drain_queue();
    // Reduces messages to their content-variant indices, so the test checks only which kinds were
    // queued.
    const auto types = [](const std::vector<ClientMessage>& messages) {
        std::vector<std::size_t> indices;
        for (const auto& message : messages) indices.push_back(message.content.index());
        return indices;
    };
    // These local constants hide the fixture functions of the same names for the rest of this
    // test; they are the indices this test uses for a query-set change and a mutation.
    const std::size_t modify_query_set = 1;
    const std::size_t mutation = 2;

    const FunctionResult refused{
        ErrorMessage{.message = "Token invalid for identity version Some(0)", .authentication_refused = true}};
    const auto late = client.subscribe(path("apples:list"), {});
    // A query subscribed after the give-up gets the refusal as its result immediately, yet its Add
    // is still queued.
    ASSERT_NE(client.latest_results().get(late), nullptr);
    EXPECT_EQ(*client.latest_results().get(late), refused);
    auto call = client.mutation(path("messages:send"), channel_args("late"));
    // The call is answered with the refusal at once, and no Mutation message is queued for it.
    EXPECT_EQ(call.tryReceive(), refused);
    EXPECT_EQ(types(drain_queue()), std::vector<std::size_t>{modify_query_set}) << "the call is not sent";

    // A new token source ends the refused state, so later queries start with no result and calls
    // are sent again.
    run(client.set_auth_fetcher(fetcher.fetcher()));
    drain_queue();
    const auto fresh = client.subscribe(path("zebras:list"), {});
    EXPECT_EQ(client.latest_results().get(fresh), nullptr);
    auto sent = client.mutation(path("messages:send"), channel_args("fresh"));
    EXPECT_EQ(sent.tryReceive(), std::unexpected(TryReceiveError::empty));
    EXPECT_EQ(types(drain_queue()), (std::vector<std::size_t>{modify_query_set, mutation}));
}

// A caller may stop waiting for a request's result, releasing its receiver;
// that request must not run after the reconnect.
TEST_F(BaseConvexClientTest, RestartDoesNotSendAgainAMutationWhoseCallerStoppedWaiting) {
    // Request ids: kept is 0, and the one dropped right away in the block is 1.
    auto kept = client.mutation(path("messages:send"), channel_args("kept"));
    { auto given_up = client.mutation(path("messages:send"), channel_args("dropped")); }
    drain_queue();

    run(client.restart());
    EXPECT_EQ(drain_queue(), (std::vector<ClientMessage>{
                                 modify_query_set(0, 1, {}),
                                 mutation(0, "messages:send", R"([{"channel":"kept"}])"),
                             }));
    // Request 1 was forgotten at the restart, so its late response is treated as an unknown id.
    EXPECT_EQ(outcome(client.receive_message(mutation_response(1, Value::from("late")))),
              "Invalid request id from server");
}

TEST_F(BaseConvexClientTest, BrokenSubscriberBookkeepingIsAnInternalFault) {
    EXPECT_THROW(
        {
            try {
                // No subscription was made, so SubscriberId 4/0 was never given out.
                client.unsubscribe(SubscriberId{QueryId{4}, 0});
            } catch (const InternalFault& fault) {
                EXPECT_STREQ(fault.what(), "INTERNAL BUG: Dropped unknown Subscriber ID");
                // Rethrows after checking the text, so EXPECT_THROW still sees an InternalFault.
                throw;
            }
        },
        InternalFault);
}

}  // namespace
}  // namespace tidewell::sync
