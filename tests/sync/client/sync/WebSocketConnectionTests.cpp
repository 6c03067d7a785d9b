/*
 * Checks WebSocketConnection against a local fake deployment and against a server that can hold
 * its TLS and upgrade steps. Each test runs connect() on its own io_context, then reads the
 * incoming stream one item at a time. Items are text, ping, other frames, a close with or without
 * a body, or a read error; the stream ends after a close. A failed connect returns a
 * ConnectFailure: its kind separates bad URLs from failed attempts, and its message and refusal
 * body carry the server's answer.
 */
#include "sync/client/sync/web_socket_connection.h"

#include "support/deployment/FakeDeployment.h"
#include "support/deployment/SlowHandshakeServer.h"
#include "sync/client/sync/tls_client_context.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tidewell::sync {
namespace {

using test::FakeDeployment;
using Connected = std::expected<std::unique_ptr<WebSocketConnection>, ConnectFailure>;

// Runs one coroutine to its end on a loop of the test's own.
class ConnectionTest : public ::testing::Test {
protected:
    // Spawns the task and drives the loop one handler at a time until the task has returned or
    // thrown; the completion handler keeps whichever happened. A thrown exception is rethrown
    // here, so a failing coroutine fails the calling test.
    template <typename T>
    T run(boost::asio::awaitable<T> task) {
        std::optional<T> result;
        std::exception_ptr failure;
        boost::asio::co_spawn(io_, std::move(task), [&](std::exception_ptr thrown, T value) {
            failure = thrown;
            if (!thrown) result.emplace(std::move(value));
        });
        // A loop that ran out of work stays stopped until restarted.
        io_.restart();
        while (!result && !failure) {
            // run_one returns 0 only when the loop has no work left, so an unfinished task could
            // then never finish; throwing turns that into a failure instead of a loop that spins
            // forever.
            if (io_.run_one() == 0) throw std::runtime_error("the task waits for something that never comes");
        }
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }

    // Builds a fresh TLS context for each attempt, trusting extra_roots beside the built-in roots,
    // and uses the system clock.
    Connected connect(const std::string& url, std::string client_id = "tidewell-tests-1.0",
                      const std::string& extra_roots = {}) {
        return run(WebSocketConnection::connect(url, client_id, tls_client_context(extra_roots),
                                                platform::MonotonicClock::system()));
    }

    IncomingItem next_item(WebSocketConnection& connection) {
        // An empty result from receive() means the stream is over; a caller expecting an item gets
        // an exception instead.
        auto item = run(connection.incoming().receive());
        if (!item) throw std::runtime_error("the incoming stream ended");
        return std::move(*item);
    }

    // Shared by every run() in a test, so a connection made in one run keeps working in the later
    // ones.
    boost::asio::io_context io_;
};

TEST_F(ConnectionTest, HandshakeCarriesTheClientIdentifierAndExposesTheResponseHeaders) {
    auto deployment = FakeDeployment::start();
    // The header is set in mixed case and found below under its lowercase name.
    deployment->set_handshake_headers({{"X-Convex-Deprecation-State", "Deprecated"}});
    auto connection = connect(deployment->sync_url() + "?tag=1", "swift-1.2.3");
    ASSERT_TRUE(connection) << connection.error().message;

    const auto handshake = deployment->next_handshake();
    // The URL's query travels in the request target after the /api/sync path.
    EXPECT_EQ(handshake.target, "/api/sync?tag=1");
    EXPECT_EQ(handshake.headers.at("convex-client"), "swift-1.2.3");
    EXPECT_EQ((*connection)->handshake_headers().at("x-convex-deprecation-state"), "Deprecated");
}

TEST_F(ConnectionTest, WritesTextFramesAndYieldsEveryKindOfServerFrameInOrder) {
    auto deployment = FakeDeployment::start();
    auto connection = connect(deployment->sync_url());
    ASSERT_TRUE(connection) << connection.error().message;

    // start_write returns a receiver whose single value tells whether the frame was written; the
    // check needs both an item and a true value.
    const auto written = run((*connection)->start_write(R"({"type":"Connect"})").receive());
    ASSERT_TRUE(written && *written);
    EXPECT_EQ(deployment->next_message(), nlohmann::json({{"type", "Connect"}}));

    // Four server actions happen in this order; the stream must yield them in the same order, each
    // as its own kind of item.
    deployment->send_text(R"({"type":"Ping"})");
    deployment->send_ping();
    deployment->send_binary("abc");
    deployment->close(1000, "bye");

    auto& socket = **connection;
    EXPECT_EQ(std::get<IncomingText>(next_item(socket)).text, R"({"type":"Ping"})");
    EXPECT_TRUE(std::holds_alternative<IncomingPing>(next_item(socket)));
    // A binary frame is not decoded; it is reported by its kind and size only.
    EXPECT_EQ(std::get<IncomingOther>(next_item(socket)).description, "Binary(3 bytes)");
    const auto close = std::get<IncomingClose>(next_item(socket));
    ASSERT_TRUE(close.body);
    EXPECT_EQ(close.body->code, 1000);
    EXPECT_EQ(close.body->reason, "bye");
    // An empty receive() after the close shows that the stream stops there.
    EXPECT_FALSE(run(socket.incoming().receive())) << "the stream ends after a close frame";
}

TEST_F(ConnectionTest, AHeartbeatingDeploymentKeepsSpeakingToEveryIdleConnection) {
    auto deployment = FakeDeployment::start();
    auto first = connect(deployment->sync_url());
    auto second = connect(deployment->sync_url());
    ASSERT_TRUE(first && second);
    // Both connections must be open on the server side before heartbeats start, so each one
    // receives them.
    deployment->wait_until_open_connections_are(2);

    // Heartbeats go out every 20 ms; each connection must then see two Ping texts in a row.
    deployment->send_heartbeats(std::chrono::milliseconds(20));

    for (auto* connection : {&**first, &**second}) {
        for (int beat = 0; beat < 2; ++beat)
            EXPECT_EQ(std::get<IncomingText>(next_item(*connection)).text, R"({"type":"Ping"})");
    }
}

TEST_F(ConnectionTest, EndsOfTheConnectionAsTheStreamReportsThem) {
    struct Case {
        const char* name;
        void (*end)(FakeDeployment&);
        void (*check)(const IncomingItem&);
    };
    // Each case pairs a way of ending the connection with what the last stream item must show.
    const Case cases[] = {
        {"close frame with a code and no reason", [](FakeDeployment& d) { d.close(4000, ""); },
         [](const IncomingItem& item) {
             const auto& close = std::get<IncomingClose>(item);
             ASSERT_TRUE(close.body);
             EXPECT_EQ(close.body->code, 4000);
             EXPECT_EQ(close.body->reason, "");
         }},
        {"close frame without a body", [](FakeDeployment& d) { d.close_without_body(); },
         [](const IncomingItem& item) { EXPECT_FALSE(std::get<IncomingClose>(item).body); }},
        {"dropped TCP connection", [](FakeDeployment& d) { d.drop_connection(); },
         [](const IncomingItem& item) { EXPECT_FALSE(std::get<IncomingReadError>(item).message.empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deployment = FakeDeployment::start();
        auto connection = connect(deployment->sync_url());
        ASSERT_TRUE(connection) << connection.error().message;
        // Waiting for the handshake makes sure the server holds the connection before the case
        // ends it.
        deployment->next_handshake();
        c.end(*deployment);
        c.check(next_item(**connection));
    }
}

TEST_F(ConnectionTest, RefusedHandshakeReportsTheStatusAndTheResponseBody) {
    struct Case {
        unsigned status;
        std::string body;
        std::string message;
        std::string expected_body;
    };
    // A body of exactly the limit is kept whole, with no cut notice.
    const std::string limit_of_a(max_refusal_body_bytes, 'a');
    // A two-byte character that would straddle the cut goes whole.
    const std::string straddling = std::string(max_refusal_body_bytes - 1, 'a') + "\xC3\xA9" + "tail";
    // 6 × 1024 × 1024 = 6,291,456, the byte count shown in the cut notice.
    const std::string six_megabytes(6 * 1024 * 1024, 'x');
    // An invalid byte comes back as the replacement character. For the straddling body, cutting at
    // the limit would split the character, so the kept part ends one byte early; the notice still
    // gives the whole length, which is the letters plus two plus four.
    const Case cases[] = {
        {401, "Unauthorized: token expired", "HTTP error: 401 Unauthorized", "Unauthorized: token expired"},
        {503, "", "HTTP error: 503 Service Unavailable", ""},
        {400, "bad \xFF byte", "HTTP error: 400 Bad Request", "bad \xEF\xBF\xBD byte"},
        {401, limit_of_a, "HTTP error: 401 Unauthorized", limit_of_a},
        {401, straddling, "HTTP error: 401 Unauthorized",
         std::string(max_refusal_body_bytes - 1, 'a') + "... [cut, " + std::to_string(straddling.size()) +
             " bytes in all]"},
        {401, six_megabytes, "HTTP error: 401 Unauthorized",
         six_megabytes.substr(0, max_refusal_body_bytes) + "... [cut, 6291456 bytes in all]"},
    };
    // One deployment serves every case; refuse_handshakes replaces its answer before each attempt.
    auto deployment = FakeDeployment::start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40));
        deployment->refuse_handshakes(c.status, c.body);
        auto connection = connect(deployment->sync_url());
        ASSERT_FALSE(connection);
        // A refusal is a failed attempt, not a bad URL; the message holds only the status and its
        // reason phrase, and the body travels separately.
        EXPECT_EQ(connection.error().kind, ConnectFailure::Kind::failed);
        EXPECT_EQ(connection.error().message, c.message);
        ASSERT_TRUE(connection.error().refusal_body);
        EXPECT_EQ(*connection.error().refusal_body, c.expected_body);
    }
}

TEST_F(ConnectionTest, RefusesBadUrlsAndClientIdentifiersBeforeAnyTraffic) {
    auto deployment = FakeDeployment::start();
    EXPECT_EQ(connect("not a url").error().kind, ConnectFailure::Kind::bad_url);
    EXPECT_EQ(connect("wss:///api/sync").error().kind, ConnectFailure::Kind::bad_url);
    // The port of the live deployment, colon included, so only the URL check keeps the NUL case
    // from reaching it; handshake_count below counts what got through.
    auto port = deployment->sync_url().substr(deployment->sync_url().rfind(':'));
    EXPECT_EQ(connect("ws://localhost%00.evil.test" + port).error().kind, ConnectFailure::Kind::bad_url)
        << "a NUL would make the name \"localhost\" to the resolver";
    // A line feed or DEL in the client id is refused before connecting, while a tab and non-ASCII
    // bytes are allowed.
    EXPECT_EQ(connect(deployment->sync_url(), "line\nfeed").error().message, "Bad client id");
    EXPECT_EQ(connect(deployment->sync_url(), "delete\x7F").error().message, "Bad client id");
    EXPECT_TRUE(connect(deployment->sync_url(), "tab\tand caf\xC3\xA9"));
    // Of all the attempts above, only the last reaches the server.
    EXPECT_EQ(deployment->handshake_count(), 1u);
}

TEST_F(ConnectionTest, TlsTrustsOnlyTheCompiledInRootsUnlessATestAddsItsAuthority) {
    auto deployment = FakeDeployment::start(FakeDeployment::Transport::Tls);
    // The deployment's own authority is added as an extra root, so its certificate verifies.
    const auto trusted = connect(deployment->sync_url(), "id", deployment->certificate_authority_pem());
    EXPECT_TRUE(trusted) << trusted.error().message;

    // Without that root, the same server is refused during the TLS handshake.
    const auto untrusted = connect(deployment->sync_url());
    ASSERT_FALSE(untrusted);
    EXPECT_NE(untrusted.error().message.find("certificate verify failed"), std::string::npos)
        << untrusted.error().message;
}

TEST_F(ConnectionTest, TlsRefusesACertificateForAnotherHost) {
    // The certificate names only another host, so the connection fails even though its authority
    // is trusted.
    auto deployment = FakeDeployment::start(FakeDeployment::Transport::Tls, "DNS:elsewhere.example");
    const auto connection = connect(deployment->sync_url(), "id", deployment->certificate_authority_pem());
    ASSERT_FALSE(connection);
    EXPECT_NE(connection.error().message.find("certificate verify failed"), std::string::npos)
        << connection.error().message;
}

TEST_F(ConnectionTest, TlsMatchesTheHostOnlyAgainstTheSubjectAlternativeNames) {
    struct Case {
        const char* name;
        const char* alternative_names;
        bool trusted;
    };
    // Each case issues a certificate with the common name "localhost" and the given alternative
    // names; only a listed DNS name lets the connection through.
    const Case cases[] = {
        {"the host among the alternative names", "DNS:localhost", true},
        {"the host only as the common name", "", false},
        {"the host as the common name beside other alternative names", "DNS:elsewhere.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto authority = test::TestCertificateAuthority::generate(c.alternative_names, "localhost");
        // With hold false, the server goes through each step without waiting.
        auto server = test::SlowHandshakeServer::start({.tls = authority, .hold = false});
        const auto connection = connect(server->sync_url("localhost"), "id", authority.authority_certificate_pem);
        if (c.trusted) {
            EXPECT_TRUE(connection) << connection.error().message;
        } else {
            ASSERT_FALSE(connection);
            EXPECT_NE(connection.error().message.find("certificate verify failed"), std::string::npos)
                << connection.error().message;
        }
    }
}

TEST_F(ConnectionTest, AMessageOverTheLimitEndsTheStreamAsTooBig) {
    // The limit applies the same way over plain and TLS transports.
    for (const auto transport : {FakeDeployment::Transport::Plain, FakeDeployment::Transport::Tls}) {
        SCOPED_TRACE(transport == FakeDeployment::Transport::Tls ? "wss" : "ws");
        auto deployment = FakeDeployment::start(transport);
        auto connection = connect(deployment->sync_url(), "id", deployment->certificate_authority_pem());
        ASSERT_TRUE(connection) << connection.error().message;
        deployment->next_handshake();
        // A message of exactly the limit arrives whole; one byte more ends the stream with a read
        // error rather than a shortened text.
        deployment->send_text(std::string(max_incoming_message_bytes, 'a'));
        deployment->send_text(std::string(max_incoming_message_bytes + 1, 'b'));
        EXPECT_EQ(std::get<IncomingText>(next_item(**connection)).text.size(), max_incoming_message_bytes);
        EXPECT_EQ(std::get<IncomingReadError>(next_item(**connection)).message,
                  "The WebSocket message exceeded the locally configured limit");
    }
}

}  // namespace
}  // namespace tidewell::sync
