/*
 * Checks WebSocketManager, which keeps a sync connection to a deployment and reports on two
 * channels: protocol events, meaning server messages and failures, and connection states. After a
 * failure, the manager waits for a reconnect command before connecting again. Each new connection
 * starts with a Connect message carrying the failure count, the reason the last connection ended
 * and, if given, the largest observed timestamp. A virtual clock drives the 30-second limits on
 * server silence and on a whole connect attempt, and captured log lines show what a failing
 * attempt reports.
 */
#include "sync/client/sync/web_socket_manager.h"

#include "platform/async/Runtime.h"
#include "support/CapturedConvexLog.h"
#include "support/deployment/FakeDeployment.h"
#include "support/deployment/RunOnRuntime.h"
#include "support/deployment/SlowHandshakeServer.h"
#include "support/deployment/StallingRelay.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "sync/protocol/CounterText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace tidewell::sync {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeDeployment;

class WebSocketManagerTest : public ::testing::Test {
protected:
    // Makes new channels and a new manager for the given URL, replacing any earlier ones; .value()
    // throws if open() itself fails, which ends the test.
    void open(const std::string& url, const std::string& client_id = "tidewell-tests-1.0",
              const std::string& extra_roots = {}) {
        // The event channel holds at most one unread event; the state channel holds sixteen.
        auto [events, events_receiver] = platform::makeChannel<ProtocolEvent>(runtime_.executor(), 1);
        auto [states, states_receiver] = platform::makeChannel<WebSocketState>(runtime_.executor(), 16);
        events_.emplace(std::move(events_receiver));
        states_.emplace(std::move(states_receiver));
        // Time comes only from the virtual clock, and the random source always returns 0.
        ConnectionEnvironment environment{
            .clock = &clock_, .random = [] { return 0u; }, .extra_root_certificates_pem = extra_roots};
        manager_.emplace(
            run(WebSocketManager::open(url, std::move(events), std::move(states), client_id, std::move(environment)))
                .value());
    }

    template <typename T>
    T run(boost::asio::awaitable<T> task) {
        // Runs the task on the runtime's executor and waits here for its result.
        return test::run_on(runtime_.executor(), std::move(task));
    }

    // .value() throws once a channel has ended, so a missing event or state fails the test instead
    // of reading as empty.
    ProtocolEvent next_event() { return run(events_->receive()).value(); }
    WebSocketState next_state() { return run(states_->receive()).value(); }

    void expect_failure_event() { EXPECT_TRUE(std::holds_alternative<ProtocolEvent::Failure>(next_event().content)); }
    // After a failure, the next Connect reports the failure's own reason, not this command's text;
    // the timestamp, if given, becomes maxObservedTimestamp.
    void acknowledge(std::optional<Timestamp> max_observed_timestamp = std::nullopt) {
        run(manager_->reconnect(ReconnectCommand{"ignored after a failure", max_observed_timestamp}));
    }

    // The Connect message of the next connection.
    json next_connect() { return deployment_->next_message_of_type("Connect"); }

    // Once the connection reports itself connected, its Connect is written:
    // a connection that ends now cannot fail that write any more.
    void wait_until_connected() {
        // Skips Connecting and any earlier states; if the channel ends first, next_state throws.
        while (next_state() != WebSocketState::Connected) {}
    }

    // The clock outlives the runtime, whose tasks may still read it while
    // they wind down.
    platform::VirtualMonotonicClock clock_;
    // Members are destroyed in reverse order, so the manager goes first, then the channels and the
    // deployment, then the runtime, and the clock last.
    platform::Runtime runtime_;
    std::unique_ptr<FakeDeployment> deployment_ = FakeDeployment::start();
    std::optional<platform::ChannelReceiver<ProtocolEvent>> events_;
    std::optional<platform::ChannelReceiver<WebSocketState>> states_;
    std::optional<WebSocketManager> manager_;
};

TEST_F(WebSocketManagerTest, FirstConnectionOpensWithAnInitialConnectAndReportsItsStates) {
    open(deployment_->sync_url(), "swift-0.5.0");
    EXPECT_EQ(deployment_->next_handshake().headers.at("convex-client"), "swift-0.5.0");
    const json connect = next_connect();
    EXPECT_EQ(connect.at("connectionCount"), 0);
    EXPECT_EQ(connect.at("lastCloseReason"), "InitialConnect");
    EXPECT_FALSE(connect.contains("maxObservedTimestamp"));
    EXPECT_EQ(connect.at("clientTs"), 0);
    EXPECT_EQ(connect.at("sessionId").get<std::string>().size(), 36u);
    // The states come in order: Connecting, then Connected.
    EXPECT_EQ(next_state(), WebSocketState::Connecting);
    EXPECT_EQ(next_state(), WebSocketState::Connected);
}

TEST_F(WebSocketManagerTest, WritesMessagesInOrderAndHandsOnServerMessages) {
    open(deployment_->sync_url());
    // Reading the Connect means the connection is up before the sends begin.
    next_connect();
    for (std::uint32_t version = 0; version < 3; ++version) {
        // Each ModifyQuerySet moves from one version to the next, so the server should see new
        // versions 1, 2 and 3.
        const auto sent = run(manager_->send(ClientMessage{ClientMessage::ModifyQuerySet{version, version + 1, {}}}));
        EXPECT_TRUE(sent) << sent.error().full_description();
    }
    for (std::uint32_t version = 0; version < 3; ++version) {
        // The server reads the messages in the order they were sent.
        EXPECT_EQ(deployment_->next_message().at("newVersion"), version + 1);
    }
    // The binary frame produces no event; the next event is the transition pushed after it.
    deployment_->send_binary("ignored");
    deployment_->push_transition();
    const auto event = next_event();
    const auto& message = std::get<ServerMessage>(event.content);
    EXPECT_TRUE(std::holds_alternative<ServerMessage::Transition>(message.content));
}

// An object holding `depth` nested arrays.
std::string deeply_nested_frame(std::size_t depth) {
    // For example, depth 2 gives {"type":"Ping","deep":[[]]}; the text is valid JSON at any depth.
    return R"({"type":"Ping","deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST_F(WebSocketManagerTest, EachWayAConnectionEndsBecomesTheNextConnectsCloseReason) {
    const json unknown_type{{"type", "Nonsense"}};
    // The expected reason for an unknown type is the message ServerMessage::try_from itself gives
    // for it.
    const std::string unknown_type_error = ServerMessage::try_from(unknown_type).error().message;
    struct Case {
        std::string name;
        std::function<void(FakeDeployment&, platform::VirtualMonotonicClock&)> end;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"close frame", [](auto& d, auto&) { d.close(1000, "server going away"); }, "server going away"},
        {"close frame without a reason", [](auto& d, auto&) { d.close(1000, ""); }, ""},
        {"close frame without a body", [](auto& d, auto&) { d.close_without_body(); }, "CloseMessageWithoutFrame"},
        {"dropped connection", [](auto& d, auto&) { d.drop_connection(); }, "WebsocketConnectionError"},
        {"text that is not JSON", [](auto& d, auto&) { d.send_text("{not json"); }, "JsonDeserializeError"},
        // Each once overflowed the stack while the reader built the tree.
        {"text nested 20,000 levels deep", [](auto& d, auto&) { d.send_text(deeply_nested_frame(20'000)); },
         "JsonDeserializeError"},
        {"text nested 60,000 levels deep", [](auto& d, auto&) { d.send_text(deeply_nested_frame(60'000)); },
         "JsonDeserializeError"},
        {"JSON that is no server message", [&](auto& d, auto&) { d.send(unknown_type); }, unknown_type_error},
        {"silence longer than 30 seconds", [](auto&, auto& clock) { clock.advance(31s); }, "InactiveServer"},
    };
    // 1234 is passed with each acknowledgement and must come back as the text u64_to_string gives.
    const Timestamp observed = Timestamp::try_from(std::uint64_t{1234}).value();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh deployment and manager, so every case starts from the first
        // connection and ends with a count of 1.
        deployment_ = FakeDeployment::start();
        open(deployment_->sync_url());
        next_connect();
        // The Connect must already be written before the connection is ended, so the failure comes
        // from the ending under test.
        wait_until_connected();
        c.end(*deployment_, clock_);
        expect_failure_event();
        acknowledge(observed);
        const json connect = next_connect();
        EXPECT_EQ(connect.at("connectionCount"), 1);
        EXPECT_EQ(connect.at("lastCloseReason"), c.reason);
        EXPECT_EQ(connect.at("maxObservedTimestamp"), u64_to_string(1234));
    }
}

TEST_F(WebSocketManagerTest, ServerMessagesKeepASlowServerConnected) {
    open(deployment_->sync_url());
    next_connect();
    for (int round = 0; round < 2; ++round) {
        // Each 20 s step stays under the 30 s silence limit, and each Ping starts the count again;
        // the final 31 s step passes it.
        clock_.advance(20s);
        deployment_->send(json{{"type", "Ping"}});
        EXPECT_TRUE(std::holds_alternative<ServerMessage>(next_event().content))
            << "still connected at 20-second steps";
    }
    clock_.advance(31s);
    expect_failure_event();
}

// Silence counts from the server's last item, not from some period of the
// client's: the connection ends at the first instant past 30 seconds of it.
TEST_F(WebSocketManagerTest, SilenceEndsTheConnectionAsSoonAsItPassesThirtySeconds) {
    open(deployment_->sync_url());
    next_connect();
    // Silence counts from this Ping, at 22 s.
    clock_.advance(22s);
    deployment_->send(json{{"type", "Ping"}});
    EXPECT_TRUE(std::holds_alternative<ServerMessage>(next_event().content));
    // Now 28 s past the Ping: 50 s since the start, but still under 30 s of silence.
    clock_.advance(28s);
    // The last step brings the silence to 30.001 s, past the limit.
    clock_.advance(2s + 1ms);
    expect_failure_event();
}

TEST_F(WebSocketManagerTest, RefusedHandshakeCarriesTheResponseBodyWithoutTheUrlsCredentials) {
    deployment_->refuse_handshakes(401, "token expired");
    auto url = deployment_->sync_url();
    // "someone:secret@" is put in front of the host; the reason below must show the URL without
    // it.
    url.insert(url.find("127.0.0.1"), "someone:secret@");
    open(url);
    expect_failure_event();
    acknowledge();
    // The refusal body follows the status line after ": ".
    EXPECT_EQ(next_connect().at("lastCloseReason"),
              "Connection to " + deployment_->sync_url() + " failed: HTTP error: 401 Unauthorized: token expired");
}

TEST_F(WebSocketManagerTest, ReconnectCommandWhileConnectedReconnectsAtOnceWithItsReason) {
    open(deployment_->sync_url());
    next_connect();
    // A reconnect while connected is not a failure, so the count stays at 0.
    run(manager_->reconnect(ReconnectCommand{"StartVersionMismatch", std::nullopt}));
    const json connect = next_connect();
    EXPECT_EQ(connect.at("connectionCount"), 0) << "no failure was counted";
    EXPECT_EQ(connect.at("lastCloseReason"), "StartVersionMismatch");
}

TEST_F(WebSocketManagerTest, MessagesSentWhileAwaitingTheAcknowledgementFailAndLaterOnesFollowTheNextConnect) {
    open(deployment_->sync_url());
    next_connect();
    deployment_->drop_connection();
    expect_failure_event();
    // Sent after the failure but before acknowledge(), this message is refused rather than held.
    const auto dropped = run(manager_->send(ClientMessage{ClientMessage::ModifyQuerySet{0, 1, {}}}));
    EXPECT_FALSE(dropped);
    acknowledge();
    const auto sent = run(manager_->send(ClientMessage{ClientMessage::ModifyQuerySet{0, 1, {}}}));
    EXPECT_TRUE(sent);
    // The later message waits for the new Connect and follows it on the wire.
    EXPECT_EQ(deployment_->next_message().at("type"), "Connect");
    EXPECT_EQ(deployment_->next_message().at("type"), "ModifyQuerySet");
}

TEST_F(WebSocketManagerTest, TlsToAServerOfAnUntrustedAuthorityFailsWithTheConnectionMessage) {
    // Keeps the log lines written while it lives.
    testing::CapturedConvexLog log;
    deployment_ = FakeDeployment::start(FakeDeployment::Transport::Tls);
    // Without extra roots, the deployment's own authority is not trusted.
    open(deployment_->sync_url());
    expect_failure_event();
    const std::string expected = "Convex WebSocketWorker failed: Connection to " + deployment_->sync_url() +
                                 " failed: certificate verify failed";
    const auto lines = log.lines();
    // starts_with rather than equality, so anything after this text is not checked.
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const auto& line) { return line.message.starts_with(expected); }));

    // A new deployment and manager, this time trusting the deployment's authority; the first
    // Connect arrives as usual.
    deployment_ = FakeDeployment::start(FakeDeployment::Transport::Tls);
    open(deployment_->sync_url(), "id", deployment_->certificate_authority_pem());
    EXPECT_EQ(next_connect().at("lastCloseReason"), "InitialConnect");
}

TEST_F(WebSocketManagerTest, DeprecationNoticeIsLoggedOnlyWhenBothHeadersAreVisibleText) {
    // deprecation_message joins the state and the message as "state: message".
    EXPECT_EQ(deprecation_message(
                  {{"x-convex-deprecation-state", "Deprecated"}, {"x-convex-deprecation-message", "Upgrade to 1.2"}}),
              "Deprecated: Upgrade to 1.2");
    // Either header alone gives nothing, and so does a message holding non-ASCII bytes.
    EXPECT_EQ(deprecation_message({{"x-convex-deprecation-state", "Deprecated"}}), std::nullopt);
    EXPECT_EQ(deprecation_message(
                  {{"x-convex-deprecation-state", "Deprecated"}, {"x-convex-deprecation-message", "caf\xC3\xA9"}}),
              std::nullopt);

    testing::CapturedConvexLog log;
    // Headers set in mixed case still produce the notice.
    deployment_->set_handshake_headers(
        {{"X-Convex-Deprecation-State", "Deprecated"}, {"X-Convex-Deprecation-Message", "Upgrade to 1.2"}});
    open(deployment_->sync_url());
    next_connect();
    const auto lines = log.lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const auto& line) {
        // The notice is logged at warn level with exactly the text deprecation_message gives.
        return line.level == spdlog::level::warn && line.message == "Deprecated: Upgrade to 1.2";
    }));
}

TEST_F(WebSocketManagerTest, BadClientIdentifierFailsEveryAttemptBeforeAnyTraffic) {
    testing::CapturedConvexLog log;
    // The bad id is caught on every attempt, before any handshake.
    open(deployment_->sync_url(), "line\nfeed");
    expect_failure_event();
    acknowledge();
    // After the acknowledgement, the next attempt fails the same way.
    expect_failure_event();
    EXPECT_EQ(deployment_->handshake_count(), 0u);
    const auto lines = log.lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const auto& line) {
        return line.message.starts_with("Convex WebSocketWorker failed: Bad client id.");
    }));
}

TEST_F(WebSocketManagerTest, ReleasingTheManagerStopsTheTaskWhileItWaitsForTheAcknowledgement) {
    open(deployment_->sync_url());
    next_connect();
    deployment_->drop_connection();
    expect_failure_event();
    // Destroying the manager while its task waits for acknowledge() must stop the task, which ends
    // the event channel.
    manager_.reset();
    EXPECT_FALSE(run(events_->receive())) << "the task released its event sender";
}

// A mutation too large to fit into the socket buffers of a server that stopped
// reading, so its write cannot finish.
ClientMessage large_mutation() {
    // The arguments are 8 MiB of 'x' inside a JSON array.
    return ClientMessage{ClientMessage::Mutation{
        .request_id = 1,
        .udf_path = UdfPath::from_str("messages:send").value(),
        .args = SerializedArgs("[\"" + std::string(8 * 1024 * 1024, 'x') + "\"]"),
        .component_path = std::nullopt,
    }};
}

// A server that stops reading while a frame is on its way: the silence rule
// still holds, and the connection ends past 30 seconds of silence or of
// writing. The frame's sender, and one queued behind it, learn that nothing
// was written; the client worker sends both again after the reconnect.
TEST_F(WebSocketManagerTest, AServerThatStopsReadingEndsTheConnectionPastTheLimit) {
    // Each case says whether the server sends a Ping at 30 s, and which close reason is then
    // expected.
    struct Case {
        const char* name;
        bool talks_at_30_seconds;
        const char* reason;
    };
    const Case cases[] = {
        {"silent too", false, "InactiveServer"},
        {"still talking", true, "WebsocketClosedOnSend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deployment_ = FakeDeployment::start();
        // All traffic passes through a relay that can stop forwarding.
        const auto relay = test::StallingRelay::start(deployment_->url());
        open(relay->sync_url());
        next_connect();
        wait_until_connected();
        // Once stalled, the relay stops passing data on, so the large write below cannot finish.
        relay->stall();
        auto stuck = manager_->start_send(runtime_.executor(), large_mutation()).value();
        // The relay holds the client's data before the second message is queued, so that message
        // waits behind a write already under way.
        relay->wait_until_client_is_held();
        auto behind =
            manager_->start_send(runtime_.executor(), ClientMessage{ClientMessage::ModifyQuerySet{0, 1, {}}}).value();

        // At 30 s the silent server is exactly at the limit, not past it.
        clock_.advance(30s);
        // In the talking case the Ping restarts the silence count, so only the write, stuck since
        // 0 s, passes 30 s by the 35 s mark.
        if (c.talks_at_30_seconds) {
            deployment_->send(json{{"type", "Ping"}});
            EXPECT_TRUE(std::holds_alternative<ServerMessage>(next_event().content)) << "connected at 30 s";
        }
        clock_.advance(5s);
        expect_failure_event();
        // An empty receive() means the frame was not written.
        EXPECT_FALSE(run(stuck.receive())) << "the stuck frame is reported as not written";
        acknowledge();
        EXPECT_FALSE(run(behind.receive())) << "taken while the acknowledgement was awaited";
        const json connect = next_connect();
        EXPECT_EQ(connect.at("lastCloseReason"), c.reason);
        EXPECT_EQ(connect.at("connectionCount"), 1);
        // Released before this round's relay and deployment go and before the next round replaces
        // deployment_.
        manager_.reset();
    }
}

// One limit of 30 seconds covers the whole attempt, however its steps share
// it; a server that holds any step past it fails the attempt.
TEST_F(WebSocketManagerTest, ConnectingMayTakeThirtySecondsInAll) {
    using Step = test::SlowHandshakeServer::Step;
    // Each case runs a script against the held server and says whether the attempt should get
    // through.
    struct Case {
        const char* name;
        bool tls;
        std::function<void(test::SlowHandshakeServer&, platform::VirtualMonotonicClock&)> server;
        bool connects;
    };
    const std::vector<Case> cases{
        {"silent after the TCP accept", false,
         [](auto& server, auto& clock) {
             // Plain TCP: the server reads the upgrade request and then stays silent for 30 s.
             server.wait_until(Step::upgrade_requested);
             clock.advance(30s);
         },
         false},
        {"silent TLS handshake", true,
         [](auto& server, auto& clock) {
             // TLS: the server accepts the TCP connection and never answers the TLS handshake.
             server.wait_until(Step::accepted);
             clock.advance(30s);
         },
         false},
        {"slow TLS and upgrade, through at 29 s", true,
         [](auto& server, auto& clock) {
             server.wait_until(Step::accepted);
             clock.advance(20s);
             server.proceed();
             server.wait_until(Step::upgrade_requested);
             // 20 s plus 9 s makes 29 s in all, under the limit.
             clock.advance(9s);
             server.proceed();
         },
         true},
        {"slow TLS and upgrade, not through at 30 s", true,
         [](auto& server, auto& clock) {
             server.wait_until(Step::accepted);
             clock.advance(20s);
             server.proceed();
             server.wait_until(Step::upgrade_requested);
             // 20 s plus 10 s makes 30 s, the limit, so the attempt fails although neither step
             // alone took 30 s.
             clock.advance(10s);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CapturedConvexLog log;
        // One authority per case; its certificate is passed as an extra root even when the server
        // is plain.
        const auto authority = test::TestCertificateAuthority::generate();
        auto server =
            test::SlowHandshakeServer::start({.tls = c.tls ? std::optional(authority) : std::nullopt, .hold = true});
        open(server->sync_url(), "id", authority.authority_certificate_pem);
        c.server(*server, clock_);
        if (c.connects) {
            wait_until_connected();
        } else {
            expect_failure_event();
            // The failure is logged with the URL and "timed out after 30s.".
            EXPECT_TRUE(log.wait_for_line_starting_with("Convex WebSocketWorker failed: Connection to " +
                                                        server->sync_url() + " failed: timed out after 30s."));
        }
        // Each case's manager is released before its server.
        manager_.reset();
    }
}

TEST_F(WebSocketManagerTest, AHugeRefusalBodyTravelsOnCutToOneKibibyte) {
    // A 6 MiB body, 6,291,456 bytes, is far over the cut.
    deployment_->refuse_handshakes(401, std::string(6 * 1024 * 1024, 'x'));
    open(deployment_->sync_url());
    expect_failure_event();
    acknowledge();
    // The close reason carries the same cut body and notice that the connection tests expect in
    // the refusal body.
    EXPECT_EQ(next_connect().at("lastCloseReason"),
              "Connection to " + deployment_->sync_url() + " failed: HTTP error: 401 Unauthorized: " +
                  std::string(max_refusal_body_bytes, 'x') + "... [cut, 6291456 bytes in all]");
}

}  // namespace
}  // namespace tidewell::sync
