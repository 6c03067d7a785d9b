#include "DemoSyncServer.h"
#include "RawExchange.h"
#include "RawSyncConnection.h"
#include "account/support/FacadeFixture.h"

#include "support/platform/async/VirtualMonotonicClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::localdeployment {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr auto validToken = "valid-token";
constexpr auto othersToken = "bob's-token";
constexpr auto publicQuery = "downloads:getMacReleasePolicy";

json authenticateWith(const json& token = validToken) {
    return {{"type", "Authenticate"}, {"baseVersion", 0}, {"tokenType", "User"}, {"value", token}};
}

json someMutation(std::uint32_t requestId, const std::string& path = "notes:add", const json& arguments = {}) {
    return {{"type", "Mutation"}, {"requestId", requestId}, {"udfPath", path}, {"args", {arguments}}};
}

json changeQuerySet(std::uint32_t newVersion, std::vector<std::pair<std::uint32_t, std::string>> added,
                    std::vector<std::uint32_t> removed = {}) {
    json modifications = json::array();
    for (const auto& [queryId, path] : added)
        modifications.push_back({{"type", "Add"}, {"queryId", queryId}, {"udfPath", path}, {"args", {json::object()}}});
    for (const std::uint32_t queryId : removed) modifications.push_back({{"type", "Remove"}, {"queryId", queryId}});
    return {{"type", "ModifyQuerySet"},
            {"baseVersion", newVersion - 1},
            {"newVersion", newVersion},
            {"modifications", modifications}};
}

// The messages up to the transition that answers the query set change to
// `version`, which is the last.
std::vector<json> readUntilQuerySet(RawSyncConnection& connection, std::uint32_t version) {
    std::vector<json> messages;
    do {
        auto more = connection.readUntil("Transition");
        messages.insert(messages.end(), more.begin(), more.end());
    } while (messages.back()["endVersion"]["querySet"] != version);
    return messages;
}

std::vector<json> valuesIn(const std::vector<json>& messages) {
    std::vector<json> values;
    for (const json& message : messages) {
        if (message["type"] != "Transition") continue;
        for (const json& modification : message["modifications"]) {
            if (modification["type"] == "QueryUpdated") values.push_back(modification["value"]);
        }
    }
    return values;
}

// The demo's server with limits small enough for a test, over a backend that
// knows one user, on the main actor and virtual time.
class DemoSyncServerTest : public tidewell::testing::FacadeFixture {
protected:
    static constexpr std::size_t signedOutPlaces = 16;
    static constexpr std::size_t signedInPlaces = 4;
    static constexpr DemoSyncServer::Limits limits{.maximumSignedOut = signedOutPlaces,
                                                   .maximumSignedIn = signedInPlaces,
                                                   .idleDeadline = 24h,
                                                   .heartbeatInterval = 24h,
                                                   .maximumQueries = 8,
                                                   .maximumWaitingMutations = 3,
                                                   .maximumHeldBytes = 1 << 20,
                                                   .maximumHeldBytesSignedOut = 64 << 10,
                                                   .maximumMessageBytes = 48 << 10};
    // Six of them fit in what a signed-in connection may hold; seven do not.
    static constexpr std::size_t bigValueSize = 160 << 10;

    void SetUp() override {
        FacadeFixture::SetUp();
        server = start(limits);
    }

    std::unique_ptr<DemoSyncServer> start(DemoSyncServer::Limits chosen) {
        DemoSyncServer::Backend backend;
        backend.userOfToken = [](const std::string& offered) {
            return offered == validToken ? "alice" : offered == othersToken ? "bob" : "";
        };
        backend.queryText = [this](const std::string& user, const std::string& query) {
            ++valuesBuilt;
            if (query == "notes:big") return json(std::string(bigValueSize, 'y')).dump();
            // As a backend throws on a stored record it cannot read.
            if (query == "notes:broken") return json(json("soon").get<double>()).dump();
            return json(user.empty() ? "anyone's " + query : user + "'s " + query).dump();
        };
        backend.runMutation = [this](const std::string&, const std::string& mutation, const json&, auto done) {
            using Texts = std::map<std::string, std::string>;
            // Answered when the test lets it, as a change still being written.
            if (mutation == "notes:slow") return unanswered.push_back(done);
            if (mutation == "notes:break") return done(Texts{{"notes:list", json(json("soon").get<double>()).dump()}});
            if (mutation != "notes:grow") return done(Texts{});
            done(Texts{{"notes:list", json(std::string(bigValueSize, 'x')).dump()}});
        };
        backend.queries = {publicQuery, "notes:list", "notes:other", "notes:big", "notes:broken"};
        backend.mutations = {"notes:add", "notes:grow", "notes:slow", "notes:break"};
        backend.publicQueries = {publicQuery};
        return DemoSyncServer::start(mainActor.context(), clock, 0, std::move(backend), chosen, deadlines);
    }

    void TearDown() override {
        // Every wait on `deadlines` ends with its connection, before the clock goes.
        onMain([this] { server.reset(); });
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (deadlines.sleeperCount() > 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        EXPECT_EQ(deadlines.sleeperCount(), 0u);
        FacadeFixture::TearDown();
    }

    // Moves the server's deadlines on, on the main actor as the server runs there.
    void advanceDeadlines(platform::MonotonicClock::Duration duration) {
        onMain([&] { deadlines.advance(duration); });
    }

    // A signed-in connection that the server answers.
    std::unique_ptr<RawSyncConnection> signedIn(const char* offered = validToken) {
        auto connection = std::make_unique<RawSyncConnection>(server->port());
        connection->send(authenticateWith(offered));
        connection->send(someMutation(1));
        EXPECT_EQ(connection->readUntil("MutationResponse").back()["success"], true);
        return connection;
    }

    // True when the connection still gets answers.
    bool isAnswered(RawSyncConnection& connection) {
        try {
            connection.send(changeQuerySet(++probes, {}));
            readUntilQuerySet(connection, probes);
            return true;
        } catch (const boost::system::system_error&) {
            return false;
        }
    }

    platform::VirtualMonotonicClock deadlines;
    // The slow mutations' answers, on the main actor.
    std::vector<std::function<void(DemoSyncServer::Backend::MutationOutcome)>> unanswered;
    std::unique_ptr<DemoSyncServer> server;
    // How many query values the backend has been asked for.
    std::atomic<std::size_t> valuesBuilt = 0;
    std::uint32_t probes = 1000;
};

// Each would have thrown out of the connection's reading and left it open,
// holding its place, or been read as another number than the client sent;
// more of them than there are places shows each place given back.
TEST_F(DemoSyncServerTest, EveryMessageItCannotUseClosesItsConnectionAndGivesBackItsPlace) {
    const std::vector<std::pair<std::string, std::string>> unusable{
        {"query set change without fields", R"({"type":"ModifyQuerySet"})"},
        {"query set version as text",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":"1","modifications":[]})"},
        {"query set version below zero",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":-1,"modifications":[]})"},
        {"query set version past 32 bits",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":4294967296,"modifications":[]})"},
        {"query set version with a fraction",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1.5,"modifications":[]})"},
        {"query identifier below zero",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Add","queryId":-1,"udfPath":"notes:list","args":[{}]}]})"},
        {"query set modification of no type it knows",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Replace","queryId":0,"udfPath":"notes:list","args":[{}]}]})"},
        {"query set modification type not text",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":1,"queryId":0,"udfPath":"notes:list","args":[{}]}]})"},
        {"query addition without a path",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Add","queryId":0}]})"},
        {"modifications not a list", R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":7})"},
        {"authentication without base version", R"({"type":"Authenticate","tokenType":"User","value":"x"})"},
        {"authentication base version with a fraction",
         R"({"type":"Authenticate","baseVersion":1.5,"tokenType":"User","value":"valid-token"})"},
        {"authentication base version below zero",
         R"({"type":"Authenticate","baseVersion":-1,"tokenType":"User","value":"valid-token"})"},
        {"authentication base version with no next one",
         R"({"type":"Authenticate","baseVersion":4294967295,"tokenType":"User","value":"valid-token"})"},
        {"token not text", R"({"type":"Authenticate","baseVersion":0,"tokenType":"User","value":42})"},
        {"mutation without request id", R"({"type":"Mutation","udfPath":"notes:add","args":[{}]})"},
        {"mutation request id past 32 bits",
         R"({"type":"Mutation","requestId":4294967296,"udfPath":"notes:add","args":[{}]})"},
        {"mutation path not text", R"({"type":"Mutation","requestId":1,"udfPath":[],"args":[{}]})"},
        {"action without arguments", R"({"type":"Action","requestId":1,"udfPath":"notes:send"})"},
        {"type not text", R"({"type":5})"},
        {"no type", R"({})"},
        {"unknown type", R"({"type":"Subscribe"})"},
        {"not an object", R"([1,2,3])"},
        {"not JSON", R"({"type":)"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& [what, text] : unusable) {
            RawSyncConnection connection(server->port());
            connection.sendText(text);
            EXPECT_TRUE(connection.closesWithinPatience()) << what;
        }
    }

    // Also once signed in, when every place of the signed-in is taken.
    std::vector<std::unique_ptr<RawSyncConnection>> clients;
    for (std::size_t index = 0; index < signedInPlaces; ++index) clients.push_back(signedIn());
    clients.back()->sendText(R"({"type":"Mutation","requestId":"2","udfPath":"notes:add","args":[{}]})");
    EXPECT_TRUE(clients.back()->closesWithinPatience());
    clients.back() = signedIn();
}

// The peer learns why it was let go, in words as well as a code.
TEST_F(DemoSyncServerTest, AConnectionClosedForBreakingARuleIsToldWhy) {
    using boost::beast::websocket::close_code;
    std::vector<std::pair<std::uint32_t, std::string>> tooMany;
    for (std::uint32_t queryId = 0; queryId <= limits.maximumQueries; ++queryId)
        tooMany.emplace_back(queryId, "notes:list");
    std::vector<std::string> waitingTooMany;
    for (std::uint32_t id = 1; id <= limits.maximumWaitingMutations + 1; ++id)
        waitingTooMany.push_back(someMutation(id).dump());
    struct Case {
        std::string what;
        std::vector<std::string> sent;
        std::uint16_t code;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"not JSON", {R"({"type":)"}, close_code::protocol_error, "not a JSON object"},
        {"unknown message type", {R"({"type":"Subscribe"})"}, close_code::protocol_error, "unknown message type"},
        {"query set modification of no type it knows",
         {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Replace","queryId":0}]})"},
         close_code::protocol_error,
         "a query set modification neither adds nor removes"},
        {"query set change without fields",
         {R"({"type":"ModifyQuerySet"})"},
         close_code::protocol_error,
         "a member is missing or of another kind"},
        {"base version with a fraction",
         {R"({"type":"Authenticate","baseVersion":1.5,"tokenType":"User","value":"valid-token"})"},
         close_code::protocol_error,
         R"("baseVersion" is not a whole number of 32 bits)"},
        {"base version with no next one",
         {R"({"type":"Authenticate","baseVersion":4294967295,"tokenType":"User","value":"valid-token"})"},
         close_code::protocol_error,
         R"("baseVersion" leaves the identity no next version)"},
        {"more queries than allowed",
         {changeQuerySet(1, tooMany).dump()},
         close_code::policy_error,
         "more queries than the client may hold"},
        {"more mutations waiting than allowed", waitingTooMany, close_code::policy_error,
         "more mutations waiting for a sign-in than allowed"},
    };
    for (const Case& c : cases) {
        RawSyncConnection connection(server->port());
        for (const std::string& text : c.sent) connection.sendText(text);
        EXPECT_TRUE(connection.closesWithinPatience()) << c.what;
        EXPECT_EQ(connection.closeCode(), c.code) << c.what;
        EXPECT_EQ(connection.closeReason(), c.reason) << c.what;
    }

    RawSyncConnection binary(server->port());
    binary.sendBinary(changeQuerySet(1, {{0, publicQuery}}).dump());
    EXPECT_TRUE(binary.closesWithinPatience());
    EXPECT_EQ(binary.closeCode(), close_code::unknown_data);
    EXPECT_EQ(binary.closeReason(), "the protocol speaks only in text");

    std::vector<std::unique_ptr<RawSyncConnection>> clients;
    for (std::size_t index = 0; index < signedInPlaces; ++index) clients.push_back(signedIn());
    RawSyncConnection oneMore(server->port());
    oneMore.send(authenticateWith());
    EXPECT_TRUE(oneMore.closesWithinPatience());
    EXPECT_EQ(oneMore.closeCode(), close_code::try_again_later);
    EXPECT_EQ(oneMore.closeReason(), "no place for another signed-in connection");
}

// What the backend throws is a fault of the deployment's own, not of the
// client's message: a query it cannot answer closes the connection as an
// internal error, a mutation it cannot run fails, and the log says why.
TEST_F(DemoSyncServerTest, TheBackendsOwnFailureIsNeverBlamedOnTheClient) {
    using boost::beast::websocket::close_code;
    ::testing::internal::CaptureStderr();
    auto mutating = signedIn();
    mutating->send(someMutation(2, "notes:break"));
    const json answer = mutating->readUntil("MutationResponse").back();
    EXPECT_EQ(answer["success"], false);
    EXPECT_EQ(answer["result"], "The deployment failed to run it; its log says why.");
    EXPECT_TRUE(isAnswered(*mutating));

    auto reading = signedIn();
    reading->send(changeQuerySet(1, {{0, "notes:broken"}}));
    EXPECT_TRUE(reading->closesWithinPatience());
    EXPECT_EQ(reading->closeCode(), close_code::internal_error);
    EXPECT_EQ(reading->closeReason(), "the server could not answer a query");

    const std::string logged = ::testing::internal::GetCapturedStderr();
    const std::string why = R"("[json.exception.type_error.302] type must be number, but is string")";
    EXPECT_THAT(logged, ::testing::HasSubstr(R"(Could not run "notes:break": )" + why)) << logged;
    EXPECT_THAT(logged, ::testing::HasSubstr(R"(Could not answer "notes:broken": )" + why)) << logged;
}

// The app reads the release policy on a connection of its own that never
// signs in; a connection that does neither is let go at the deadline.
TEST_F(DemoSyncServerTest, OnlyConnectionsThatNeitherSignInNorAskForThePublicQueryAreClosedAtTheDeadline) {
    struct Case {
        std::string what;
        std::vector<json> sent;
        std::vector<json> values;
        bool stays;
    };
    const std::string policy = "anyone's " + std::string(publicQuery);
    const std::vector<Case> cases{
        {"silent", {}, {}, false},
        {"asks for the release policy", {changeQuerySet(1, {{0, publicQuery}})}, {policy}, true},
        {"asks for it by its canonical path",
         {changeQuerySet(1, {{0, "downloads.js:getMacReleasePolicy"}})},
         {policy},
         true},
        {"signs in", {authenticateWith()}, {}, true},
        {"asks only for a user's query", {changeQuerySet(1, {{0, "notes:list"}})}, {}, false},
        {"asks for the release policy and a user's query",
         {changeQuerySet(1, {{0, publicQuery}, {1, "notes:list"}})},
         {policy},
         false},
        {"asks for the release policy, then sends a mutation",
         {changeQuerySet(1, {{0, publicQuery}}), someMutation(1)},
         {policy},
         false},
        {"asks for a user's query, then the release policy",
         {changeQuerySet(1, {{0, "notes:list"}}), changeQuerySet(2, {{1, publicQuery}})},
         {policy},
         false},
        {"asks for the release policy and a user's query, then signs in",
         {changeQuerySet(1, {{0, publicQuery}, {1, "notes:list"}}), authenticateWith()},
         {policy, "alice's " + std::string(publicQuery), "alice's notes:list"},
         true},
        {"offers a forged token", {authenticateWith("forged")}, {}, false},
        {"authenticates without a token",
         {json{{"type", "Authenticate"}, {"baseVersion", 0}, {"tokenType", "None"}}},
         {},
         false},
    };
    std::vector<std::unique_ptr<RawSyncConnection>> connections;
    for (const Case& c : cases) {
        auto& connection = connections.emplace_back(std::make_unique<RawSyncConnection>(server->port()));
        for (const json& message : c.sent) connection->send(message);
        // Answered before the time passes, so that what it sent has been read.
        connection->send(changeQuerySet(3, {}));
        EXPECT_EQ(valuesIn(readUntilQuerySet(*connection, 3)), c.values) << c.what;
    }
    advanceDeadlines(limits.authenticationDeadline - 1ns);
    for (std::size_t index = 0; index < cases.size(); ++index)
        EXPECT_TRUE(isAnswered(*connections[index])) << cases[index].what << ", before the deadline";

    advanceDeadlines(1ns);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        if (cases[index].stays) {
            EXPECT_TRUE(isAnswered(*connections[index])) << cases[index].what;
        } else {
            EXPECT_TRUE(connections[index]->closesWithinPatience()) << cases[index].what;
        }
    }
}

// Places without a sign-in go oldest first, and those signed in are not theirs.
TEST_F(DemoSyncServerTest, SilentOrReconnectingPeersCannotKeepTheAppOut) {
    std::vector<std::unique_ptr<RawSyncConnection>> silent;
    for (int index = 0; index < 64; ++index) silent.push_back(std::make_unique<RawSyncConnection>(server->port()));
    EXPECT_TRUE(silent.front()->closesWithinPatience()) << "the oldest made room";

    const auto client = signedIn();
    RawSyncConnection policy(server->port());
    policy.send(changeQuerySet(1, {{0, publicQuery}}));
    EXPECT_EQ(valuesIn(readUntilQuerySet(policy, 1)), std::vector<json>{"anyone's " + std::string(publicQuery)});

    for (int index = 0; index < 64; ++index) RawSyncConnection{server->port()};
    EXPECT_TRUE(isAnswered(*client));
    EXPECT_TRUE(isAnswered(*silent.back())) << "the newest silent one still has its place";
}

TEST_F(DemoSyncServerTest, EachConnectionHoldsABoundedNumberOfQueries) {
    std::vector<std::pair<std::uint32_t, std::string>> full;
    for (std::uint32_t queryId = 0; queryId < limits.maximumQueries; ++queryId)
        full.emplace_back(queryId, "notes:list");
    auto oneMore = full;
    oneMore.emplace_back(limits.maximumQueries, "notes:list");
    struct Case {
        std::string what;
        std::vector<json> sent;
        bool stays;
    };
    const std::vector<Case> cases{
        {"as many as allowed", {changeQuerySet(1, full)}, true},
        {"one more at once", {changeQuerySet(1, oneMore)}, false},
        {"one more later",
         {changeQuerySet(1, full), changeQuerySet(2, {{limits.maximumQueries, "notes:list"}})},
         false},
        {"one of them again", {changeQuerySet(1, full), changeQuerySet(2, {{0, "notes:other"}})}, true},
        {"one in place of another",
         {changeQuerySet(1, full), changeQuerySet(2, {{limits.maximumQueries, "notes:list"}}, {0})},
         true},
    };
    for (const Case& c : cases) {
        auto connection = signedIn();
        for (const json& message : c.sent) connection->send(message);
        if (c.stays) {
            std::size_t added = 0;
            for (const json& message : c.sent) {
                for (const json& modification : message["modifications"]) added += modification["type"] == "Add";
            }
            EXPECT_EQ(valuesIn(readUntilQuerySet(*connection, c.sent.size())).size(), added)
                << c.what << ": each query added gets its value";
            EXPECT_TRUE(isAnswered(*connection)) << c.what;
        } else {
            EXPECT_TRUE(connection->closesWithinPatience()) << c.what;
        }
    }
}

// A small message must not make a large answer: a query named again and again
// is answered once, and a message asking for too many is refused before any
// answer is made.
TEST_F(DemoSyncServerTest, AQuerySetChangeIsBoundedBeforeAnyAnswerIsMade) {
    const auto client = signedIn();
    const std::vector<std::pair<std::uint32_t, std::string>> sameAgainAndAgain(500, {0, "notes:list"});
    client->send(changeQuerySet(1, sameAgainAndAgain));
    const json answered = readUntilQuerySet(*client, 1).back()["modifications"];
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0]["queryId"], 0);
    EXPECT_EQ(answered[0]["value"], "alice's notes:list");
    EXPECT_EQ(valuesBuilt.load(), 1u);

    // Each identifier's last change in the message is the one that counts.
    client->send(changeQuerySet(2, {{1, "notes:list"}, {1, "notes:other"}, {0, "notes:other"}}, {0}));
    const json changes = readUntilQuerySet(*client, 2).back()["modifications"];
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]["type"], "QueryUpdated");
    EXPECT_EQ(changes[0]["value"], "alice's notes:other");
    EXPECT_EQ(changes[1], json({{"type", "QueryRemoved"}, {"queryId", 0}}));
    EXPECT_EQ(valuesBuilt.load(), 2u);

    std::vector<std::pair<std::uint32_t, std::string>> tooMany;
    for (std::uint32_t queryId = 10; queryId < 10 + limits.maximumQueries; ++queryId)
        tooMany.emplace_back(queryId, "notes:list");
    client->send(changeQuerySet(3, tooMany));
    EXPECT_TRUE(client->closesWithinPatience()) << "one held already, and as many more";
    EXPECT_EQ(valuesBuilt.load(), 2u);
}

// However many identifiers ask for a value in one message, or hold it when a
// change is pushed, it is computed and written once; an answer larger than the
// connection may hold is refused, with a close that says so, before it is made.
TEST_F(DemoSyncServerTest, AValueIsMadeOnceForEveryIdentifierAndAnAnswerOverTheBoundIsRefusedWithAClose) {
    using boost::beast::websocket::close_code;
    const auto under = [](std::size_t count, const std::string& path) {
        std::vector<std::pair<std::uint32_t, std::string>> added;
        for (std::uint32_t queryId = 0; queryId < count; ++queryId) added.emplace_back(queryId, path);
        return added;
    };
    const std::size_t fitting = limits.maximumHeldBytes / bigValueSize;
    const auto client = signedIn();
    const std::size_t built = valuesBuilt;
    client->send(changeQuerySet(1, under(fitting, "notes:big")));
    EXPECT_EQ(valuesIn(readUntilQuerySet(*client, 1)), std::vector<json>(fitting, std::string(bigValueSize, 'y')));
    EXPECT_EQ(valuesBuilt - built, 1u);

    // The text it shares with the first still counts whole toward its bound.
    const auto greedy = signedIn();
    greedy->send(changeQuerySet(1, under(fitting + 1, "notes:big")));
    EXPECT_TRUE(greedy->closesWithinPatience());
    EXPECT_EQ(greedy->closeCode(), close_code::policy_error);
    EXPECT_EQ(greedy->closeReason(), "more than this connection may hold");
    EXPECT_EQ(valuesBuilt - built, 1u);
    EXPECT_TRUE(isAnswered(*client));

    const auto holder = signedIn();
    holder->send(changeQuerySet(1, under(fitting + 1, "notes:list")));
    readUntilQuerySet(*holder, 1);
    client->send(someMutation(2, "notes:grow"));
    EXPECT_EQ(client->readUntil("MutationResponse").back()["success"], true);
    EXPECT_TRUE(holder->closesWithinPatience());
    EXPECT_EQ(holder->closeCode(), close_code::policy_error);
    EXPECT_TRUE(isAnswered(*client));
}

// A peer that asks again, reconnects or signs in anew, and every other peer of
// the same user, is answered from the one text written of the value until it
// changes; a change is written once for all that hold it and answers whoever
// asks after it. Another user's records are his own.
TEST_F(DemoSyncServerTest, AValueIsComputedOnceForEveryConnectionThatReadsItUntilItChanges) {
    const std::size_t built = valuesBuilt;
    const std::vector<json> before{"alice's notes:list"};
    std::vector<std::unique_ptr<RawSyncConnection>> readers;
    for (int index = 0; index < 2; ++index) {
        readers.push_back(signedIn());
        readers.back()->send(changeQuerySet(1, {{0, "notes:list"}}));
        EXPECT_EQ(valuesIn(readUntilQuerySet(*readers.back(), 1)), before) << "reader " << index;
    }
    readers[0]->send(changeQuerySet(2, {{1, "notes:list"}}, {0}));
    EXPECT_EQ(valuesIn(readUntilQuerySet(*readers[0], 2)), before) << "asked again";
    RawSyncConnection late(server->port());
    late.send(changeQuerySet(1, {{0, "notes:list"}}));
    late.send(authenticateWith());
    late.send(changeQuerySet(2, {}));
    EXPECT_EQ(valuesIn(readUntilQuerySet(late, 2)), before) << "answered at its sign-in";
    EXPECT_EQ(valuesBuilt - built, 1u);

    readers[1]->send(someMutation(2, "notes:grow"));
    const std::vector<json> grown{std::string(bigValueSize, 'x')};
    EXPECT_EQ(valuesIn(readers[1]->readUntil("Transition")), grown);
    EXPECT_EQ(valuesIn(readers[0]->readUntil("Transition")), grown);
    EXPECT_EQ(valuesIn(late.readUntil("Transition")), grown);
    readers[0]->send(changeQuerySet(3, {{2, "notes:list"}}));
    EXPECT_EQ(valuesIn(readUntilQuerySet(*readers[0], 3)), grown) << "asked after the change";
    EXPECT_EQ(valuesBuilt - built, 1u) << "the change is written from the value it pushed";

    const auto bob = signedIn(othersToken);
    bob->send(changeQuerySet(1, {{0, "notes:list"}}));
    EXPECT_EQ(valuesIn(readUntilQuerySet(*bob, 1)), std::vector<json>{"bob's notes:list"});
    EXPECT_EQ(valuesBuilt - built, 2u);

    // What anyone may read is written once for every connection without a sign-in.
    const std::size_t signedInBuilt = valuesBuilt;
    for (int index = 0; index < 3; ++index) {
        RawSyncConnection anyone(server->port());
        anyone.send(changeQuerySet(1, {{0, publicQuery}}));
        EXPECT_EQ(valuesIn(readUntilQuerySet(anyone, 1)), std::vector<json>{"anyone's " + std::string(publicQuery)});
    }
    EXPECT_EQ(valuesBuilt - signedInBuilt, 1u);
}

// An upgrade request has no body; a peer cannot make the endpoint keep one
// with its connection.
TEST_F(DemoSyncServerTest, AnUpgradeWithABodyIsRefused) {
    const std::string head = "GET /api/sync HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
                             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    struct Case {
        std::string what;
        std::string rest;
        std::string statusLine;
    };
    const std::vector<Case> cases{
        {"no body", "\r\n", "HTTP/1.1 101 Switching Protocols"},
        {"an empty body", "Content-Length: 0\r\n\r\n", "HTTP/1.1 101 Switching Protocols"},
        {"a body of a given length", "Content-Length: 5\r\n\r\nhello", ""},
        {"a chunked body", "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        const std::string answer = exchange(server->port(), head + c.rest, "\r\n");
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.statusLine) << c.what;
    }
}

TEST_F(DemoSyncServerTest, MutationsWaitingForASignInAreBoundedInNumberAndBytes) {
    RawSyncConnection many(server->port());
    for (std::uint32_t id = 1; id <= limits.maximumWaitingMutations + 1; ++id) many.send(someMutation(id));
    EXPECT_TRUE(many.closesWithinPatience());

    RawSyncConnection patient(server->port());
    for (std::uint32_t id = 1; id <= limits.maximumWaitingMutations; ++id) patient.send(someMutation(id));
    patient.send(authenticateWith());
    for (std::uint32_t id = 1; id <= limits.maximumWaitingMutations; ++id)
        EXPECT_EQ(patient.readUntil("MutationResponse").back()["requestId"], id);
}

TEST_F(DemoSyncServerTest, AConnectionsMutationsAreAnsweredInTheOrderSentAlsoWhenALaterOneIsReadyFirst) {
    const auto connection = signedIn();
    connection->send(changeQuerySet(1, {{0, "notes:list"}}));
    readUntilQuerySet(*connection, 1);
    connection->send(someMutation(2, "notes:slow"));
    connection->send(someMutation(3, "notes:none"));
    connection->send(someMutation(4, "notes:add"));
    connection->send(changeQuerySet(2, {}));
    for (const json& message : readUntilQuerySet(*connection, 2)) EXPECT_NE(message["type"], "MutationResponse");

    onMain([&] { unanswered.at(0)(std::map<std::string, std::string>{{"notes:list", json("changed").dump()}}); });

    // The change is in the values before its answer says it is done.
    const std::vector<json> untilDone = connection->readUntil("MutationResponse");
    EXPECT_EQ(valuesIn(untilDone), std::vector<json>{"changed"});
    EXPECT_EQ(untilDone.back()["requestId"], 2);
    EXPECT_EQ(untilDone.back()["success"], true);
    const json refused = connection->readUntil("MutationResponse").back();
    EXPECT_EQ(refused["requestId"], 3);
    EXPECT_EQ(refused["success"], false);
    EXPECT_EQ(connection->readUntil("MutationResponse").back()["requestId"], 4);
}

TEST_F(DemoSyncServerTest, AFailureSentAfterAMutationWaitingForTheSignInIsAnsweredAfterIt) {
    RawSyncConnection connection(server->port());
    connection.send(someMutation(1));
    connection.send(someMutation(2, "notes:none"));
    connection.send(authenticateWith());

    EXPECT_EQ(connection.readUntil("MutationResponse").back()["requestId"], 1);
    EXPECT_EQ(connection.readUntil("MutationResponse").back()["requestId"], 2);
}

// A peer that sends faster than changes are written makes the server keep
// what it sent until then.
TEST_F(DemoSyncServerTest, MutationsWaitingForTheirChangeToBeKeptCountTowardTheBound) {
    const auto connection = signedIn();
    const json arguments{{"note", std::string(40 << 10, 'n')}};
    for (std::uint32_t id = 2; id <= 2 + limits.maximumHeldBytes / (40 << 10); ++id)
        connection->send(someMutation(id, "notes:slow", arguments));
    EXPECT_TRUE(connection->closesWithinPatience());
}

// Without a sign-in a connection may make the server keep one largest
// message's worth, whatever it holds it in.
TEST_F(DemoSyncServerTest, AllAConnectionWithoutASignInMakesTheServerKeepCountsTowardOneBound) {
    const std::size_t bound = limits.maximumHeldBytesSignedOut;
    // A waiting mutation of `bytes` in all.
    const auto waiting = [](std::uint32_t requestId, std::size_t bytes) {
        const std::size_t envelope = someMutation(requestId, "notes:add", {{"text", ""}}).dump().size();
        return someMutation(requestId, "notes:add", {{"text", std::string(bytes - envelope, 'x')}});
    };
    struct Case {
        std::string what;
        std::vector<json> sent;
        bool stays;
    };
    const std::vector<Case> cases{
        {"two waiting mutations of just over half the bound",
         {waiting(1, bound / 2), waiting(2, bound / 2 + 1)},
         false},
        // Answered at once: the answer waits in the server until the peer reads.
        {"a waiting mutation and an answer not read yet",
         {waiting(1, bound - 64), changeQuerySet(1, {{0, publicQuery}})},
         false},
        {"a waiting mutation and a query", {waiting(1, bound / 2), changeQuerySet(1, {{0, publicQuery}})}, true},
    };
    for (const Case& c : cases) {
        RawSyncConnection connection(server->port());
        for (const json& message : c.sent) connection.send(message);
        if (c.stays) {
            connection.send(authenticateWith());
            EXPECT_EQ(connection.readUntil("MutationResponse").back()["success"], true) << c.what;
        } else {
            EXPECT_TRUE(connection.closesWithinPatience()) << c.what;
        }
    }
}

// The app's connection for the release policy lasts for hours; asking for
// what needs a sign-in gives it the deadline from then.
TEST_F(DemoSyncServerTest, AKeptConnectionThatAsksForMoreHasTheDeadlineFromThen) {
    RawSyncConnection connection(server->port());
    connection.send(changeQuerySet(1, {{0, publicQuery}}));
    readUntilQuerySet(connection, 1);
    advanceDeadlines(1h);
    connection.send(changeQuerySet(2, {{1, "notes:list"}}));
    readUntilQuerySet(connection, 2);

    advanceDeadlines(limits.authenticationDeadline - 1ns);
    EXPECT_TRUE(isAnswered(connection));
    advanceDeadlines(1ns);
    EXPECT_TRUE(connection.closesWithinPatience());
}

TEST_F(DemoSyncServerTest, AFunctionItDoesNotHaveGetsAFailureAndIsNotKept) {
    std::string accented = "notes:x";
    while (accented.size() < 300) accented += "\u00e9";  // its 256th byte is the first of a character's two
    const std::vector<std::string> unknown{"notes:missing", "Notes:list", "notes:list" + std::string(300, 's'),
                                           accented};
    RawSyncConnection policy(server->port());
    std::vector<std::pair<std::uint32_t, std::string>> added{{0, publicQuery}};
    for (std::uint32_t queryId = 1; queryId <= unknown.size(); ++queryId)
        added.emplace_back(queryId, unknown[queryId - 1]);
    policy.send(changeQuerySet(1, added));
    const json modifications = readUntilQuerySet(policy, 1).back()["modifications"];
    ASSERT_EQ(modifications.size(), added.size());
    for (std::size_t index = 1; index < added.size(); ++index) {
        const std::string name = added[index].second.substr(0, 16);
        EXPECT_EQ(modifications[index]["type"], "QueryFailed") << name;
        const std::string message = modifications[index].value("errorMessage", "");
        EXPECT_TRUE(message.starts_with("Could not find public function for '")) << message;
        EXPECT_LT(message.size(), 300u) << name << ": quoted whole";
    }
    for (std::uint32_t requestId = 1; requestId <= unknown.size(); ++requestId) {
        policy.send(someMutation(requestId, unknown[requestId - 1]));
        const json answer = policy.readUntil("MutationResponse").back();
        EXPECT_EQ(answer["requestId"], requestId);
        EXPECT_EQ(answer["success"], false) << "at once, rather than waiting for a sign-in";
    }
    // Nothing it holds needs a sign-in, so it keeps its place without a deadline.
    advanceDeadlines(limits.authenticationDeadline);
    EXPECT_TRUE(isAnswered(policy));

    // Kept, they would take the places of the queries a connection may hold.
    const auto client = signedIn();
    std::vector<std::pair<std::uint32_t, std::string>> unknownOnes;
    std::vector<std::pair<std::uint32_t, std::string>> knownOnes;
    for (std::uint32_t queryId = 0; queryId < limits.maximumQueries; ++queryId) {
        unknownOnes.emplace_back(queryId, "notes:missing");
        knownOnes.emplace_back(limits.maximumQueries + queryId, "notes:list");
    }
    client->send(changeQuerySet(1, unknownOnes));
    client->send(changeQuerySet(2, knownOnes));
    EXPECT_EQ(valuesIn(readUntilQuerySet(*client, 2)).size(), limits.maximumQueries);
}

// The WebSocket layer refuses it as "message too big", which a message that
// was parsed never gets.
TEST_F(DemoSyncServerTest, AMessageLongerThanTheBoundIsRefusedUnread) {
    const auto ofLength = [](std::size_t length) {
        std::string text = changeQuerySet(1, {{0, publicQuery}}).dump();
        text.insert(text.size() - 1, length - text.size(), ' ');
        return text;
    };
    RawSyncConnection longest(server->port());
    longest.sendText(ofLength(limits.maximumMessageBytes));
    EXPECT_EQ(valuesIn(readUntilQuerySet(longest, 1)).size(), 1u);

    RawSyncConnection tooLong(server->port());
    tooLong.sendText(ofLength(limits.maximumMessageBytes + 1));
    EXPECT_TRUE(tooLong.closesWithinPatience());
    EXPECT_EQ(tooLong.closeCode(), boost::beast::websocket::close_code::too_big);
}

// What it is sent waits in the server until it reads; a peer that never does
// would grow the server without end.
TEST_F(DemoSyncServerTest, APeerThatDoesNotReadWhatItIsSentIsLetGo) {
    const auto reader = signedIn();
    reader->send(changeQuerySet(1, {{0, "notes:list"}}));
    readUntilQuerySet(*reader, 1);
    const auto writer = signedIn();
    // More than loopback's socket buffers can take (they grow to at most
    // 32 MiB to receive and 4 MiB to send here), so that the rest waits in
    // the server.
    const std::size_t rounds = (std::size_t{64} << 20) / bigValueSize;
    for (std::uint32_t id = 2; id < rounds; ++id) {
        writer->send(someMutation(id, "notes:grow"));
        ASSERT_EQ(writer->readUntil("MutationResponse").back()["success"], true);
    }
    EXPECT_TRUE(reader->closesWithinPatience());
    EXPECT_TRUE(isAnswered(*writer));
}

// A large answer to many peers that do not read it waits in the server, more
// of it than loopback's socket buffers take; the server goes on answering
// everyone else meanwhile, and each slow peer gets the answer whole once it
// reads.
TEST_F(DemoSyncServerTest, OthersAreAnsweredWhileALargeAnswerWaitsForPeersThatDoNotReadIt) {
    auto roomy = limits;
    roomy.maximumSignedIn = 8;
    roomy.maximumQueries = 64;
    roomy.maximumHeldBytes = 16 << 20;
    onMain([&] { server = start(roomy); });
    std::vector<std::pair<std::uint32_t, std::string>> everyId;
    for (std::uint32_t queryId = 0; queryId < roomy.maximumQueries; ++queryId)
        everyId.emplace_back(queryId, "notes:big");
    const auto other = signedIn();
    std::vector<std::unique_ptr<RawSyncConnection>> slow;
    for (int index = 0; index < 4; ++index) {
        slow.push_back(signedIn());
        slow.back()->send(changeQuerySet(1, everyId));
    }

    for (std::uint32_t version = 1; version <= 3; ++version) {
        other->send(changeQuerySet(version, {{version, "notes:list"}}, {version - 1}));
        EXPECT_EQ(valuesIn(readUntilQuerySet(*other, version)), std::vector<json>{"alice's notes:list"});
    }
    for (std::size_t index = 0; index < slow.size(); ++index) {
        EXPECT_EQ(valuesIn(readUntilQuerySet(*slow[index], 1)),
                  std::vector<json>(everyId.size(), std::string(bigValueSize, 'y')))
            << "slow peer " << index;
    }
}

TEST_F(DemoSyncServerTest, ASignedInPeerThatStopsAnsweringPingsIsClosed) {
    auto quickToGiveUp = limits;
    quickToGiveUp.idleDeadline = 2s;
    onMain([&] { server = start(quickToGiveUp); });
    const auto silent = signedIn();
    EXPECT_TRUE(silent->isClosedByPeerWithinPatience());
}

}  // namespace
}  // namespace tidewell::localdeployment
