/*
 * Drives a fake deployment over raw WebSocket connections to check the limits it keeps for local
 * clients. It covers how many connections may be open or still signing in, how long a sign-in or a
 * silent peer may take, how many mutations may wait for a sign-in, and that an unusable message
 * closes its connection. Each test gets a fresh deployment, started when the fixture is built and
 * limited in SetUp before the test body opens its first connection. signedIn() is the common way
 * to take a place that the deployment keeps answering.
 */
#include "RawSyncConnection.h"
#include "deployment/FakeDeployment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::localdeployment {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The one token the backend maps to a user; authenticateWith() sends it unless given another.
constexpr auto validToken = "valid-token";

json authenticateWith(const json& token = validToken) {
    // baseVersion 0 is the identity version of a connection not yet signed in, so this is its
    // first sign-in.
    return {{"type", "Authenticate"}, {"baseVersion", 0}, {"tokenType", "User"}, {"value", token}};
}

json someMutation(std::uint32_t requestId) {
    // A well-formed mutation; requestId lets a test match each MutationResponse to the mutation it
    // sent.
    return {{"type", "Mutation"}, {"requestId", requestId}, {"udfPath", "notes:add"}, {"args", {json::object()}}};
}

// A deployment that only local clients reach, with deadlines short enough for
// a test, over a backend that knows one user.
class LocalClientLimitsTest : public ::testing::Test {
protected:
    // Used both as the handshaking bound and as the open-connection bound; the tests open one more
    // than this to see a refusal.
    static constexpr std::size_t places = 4;

    void SetUp() override {
        test::FakeDeployment::Backend backend;
        // Only validToken yields a user, so the "forged" token in the deadline test leaves its
        // connection unsigned.
        backend.user_of_token = [](const std::string& token) { return token == validToken ? "alice" : ""; };
        backend.user_query_value = [](const std::string&, const std::string&) { return json(1); };
        backend.apply_mutation = [](const std::string&, const std::string&,
                                    const json&) -> std::expected<test::FakeDeployment::Backend::Applied, std::string> {
            // An empty std::expected value-initializes Applied, so every mutation succeeds.
            return {};
        };
        deployment->serve(std::move(backend));
        // With a 300ms authentication deadline, unsigned connections close quickly; the 2s idle
        // deadline bounds how long a silent signed-in peer stays open.
        deployment->admit_only_local_clients({.maximum_handshaking = places,
                                              .maximum_connections = places,
                                              .authentication_deadline = 300ms,
                                              .idle_deadline = 2s,
                                              .maximum_waiting_mutations = 3});
    }

    std::uint16_t port() const {
        const std::string url = deployment->url();
        // Takes the digits after the last colon of the url: a url ending in ':8080' gives 8080.
        return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    }

    // A signed-in connection that the deployment answers.
    std::unique_ptr<RawSyncConnection> signedIn() {
        auto connection = std::make_unique<RawSyncConnection>(port());
        connection->send(authenticateWith());
        connection->send(someMutation(1));
        // Waiting for the mutation's answer shows that the sign-in was accepted and that the place
        // is held by an answered client; readUntil throws after the patience rather than hanging.
        EXPECT_EQ(connection->readUntil("MutationResponse").back()["success"], true);
        return connection;
    }

    std::unique_ptr<test::FakeDeployment> deployment = test::FakeDeployment::start();
};

// Each would have thrown out of the connection's reading and left it open,
// holding its place; more of them than there are places shows each place given back.
TEST_F(LocalClientLimitsTest, EveryMessageItCannotUseClosesItsConnectionAndGivesBackItsPlace) {
    // Fourteen messages that cannot be used. Sent twice over, they make 28 connections against 4
    // places, so a place that was not given back would make a later constructor throw.
    const std::vector<std::pair<std::string, std::string>> unusable{
        {"query set change without fields", R"({"type":"ModifyQuerySet"})"},
        {"query set version as text",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":"1","modifications":[]})"},
        {"query addition without a path",
         R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Add","queryId":0}]})"},
        {"modifications not a list", R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":7})"},
        {"authentication without base version", R"({"type":"Authenticate","tokenType":"User","value":"x"})"},
        {"token not text", R"({"type":"Authenticate","baseVersion":0,"tokenType":"User","value":42})"},
        {"mutation without request id", R"({"type":"Mutation","udfPath":"notes:add","args":[{}]})"},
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
            RawSyncConnection connection(port());
            connection.sendText(text);
            EXPECT_TRUE(connection.closesWithinPatience()) << what;
        }
    }
    // Every place must be free again before the signed-in case below takes one.
    deployment->wait_until_no_connection_is_open();

    // Also once signed in.
    auto connection = signedIn();
    // requestId as text in an otherwise valid mutation.
    connection->sendText(R"({"type":"Mutation","requestId":"2","udfPath":"notes:add","args":[{}]})");
    EXPECT_TRUE(connection->closesWithinPatience());
    // A fresh sign-in still succeeds, so the closed connection's place came back.
    signedIn();
}

TEST_F(LocalClientLimitsTest, UpgradesWithoutAValidTokenAreClosedAtTheDeadlineWhileASignedInClientStays) {
    const auto client = signedIn();
    std::vector<std::unique_ptr<RawSyncConnection>> idle;
    // Together with the client, these three fill all four places; none of them has signed in.
    for (std::size_t index = 1; index < places; ++index) idle.push_back(std::make_unique<RawSyncConnection>(port()));
    // The forged token keeps this connection unsigned, like its silent neighbours.
    idle.back()->send(authenticateWith("forged"));
    EXPECT_ANY_THROW(RawSyncConnection{port()}) << "every place is taken";

    // Each closes at the 300ms authentication deadline.
    for (const auto& connection : idle) EXPECT_TRUE(connection->closesWithinPatience());
    // Opened after the client, and closed at its own deadline: the client's has passed too.
    RawSyncConnection(port()).closesWithinPatience();

    client->send(someMutation(2));
    EXPECT_EQ(client->readUntil("MutationResponse").back()["success"], true);
    signedIn();
}

TEST_F(LocalClientLimitsTest, ASignedInPeerThatStopsAnsweringPingsIsClosed) {
    const auto silent = signedIn();
    // The test never reads from 'silent', so pings sent to it go unanswered and the 2s idle
    // deadline is what closes it.
    deployment->wait_until_no_connection_is_open();
}

TEST_F(LocalClientLimitsTest, MutationsWaitingForASignInAreBounded) {
    RawSyncConnection connection(port());
    // Four mutations before any sign-in, one more than maximum_waiting_mutations of 3, close the
    // connection.
    for (std::uint32_t id = 1; id <= 4; ++id) connection.send(someMutation(id));
    EXPECT_TRUE(connection.closesWithinPatience());

    RawSyncConnection patient(port());
    // Exactly the bound of three is kept, and the sign-in then answers each of them in the order
    // sent.
    for (std::uint32_t id = 1; id <= 3; ++id) patient.send(someMutation(id));
    patient.send(authenticateWith());
    for (std::uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(patient.readUntil("MutationResponse").back()["requestId"], id);
}

}  // namespace
}  // namespace tidewell::localdeployment
