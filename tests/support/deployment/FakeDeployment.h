#pragma once

#include "deployment/Handshake.h"
#include "support/deployment/TestCertificateAuthority.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::test {

// The server side of the sync protocol over real WebSockets on loopback: a
// test double of a deployment, with no limits of its own. It serves any number of connections at once,
// each with its own query set and state version; every message is recorded,
// and the newest connection is the one scripted by the raw calls below. It
// runs on a thread of its own, so tests call it from theirs.
class FakeDeployment final {
public:
    enum class Transport { Plain, Tls };

    // What a deployment answers when it serves as a backend by itself.
    struct Backend {
        // The value of each query, by function path ("module:function").
        std::map<std::string, nlohmann::json> query_values;
        // The value a mutation or action returns; absent means null.
        std::function<nlohmann::json(const std::string& udf_path, const nlohmann::json& args)> function_result;
    };

    using Handshake = deployment::Handshake;

    // With Transport::Tls the server's certificate names `certificate_names`
    // (OpenSSL's notation); the default covers how tests reach it. It listens
    // on 127.0.0.1:`port`, where 0 picks a free port.
    static std::unique_ptr<FakeDeployment> start(
        Transport transport = Transport::Plain,
        const std::string& certificate_names = TestCertificateAuthority::loopback_names, std::uint16_t port = 0);
    ~FakeDeployment();
    FakeDeployment(const FakeDeployment&) = delete;
    FakeDeployment& operator=(const FakeDeployment&) = delete;

    // "http://127.0.0.1:<port>", or https with Transport::Tls.
    std::string url() const;
    // "ws://127.0.0.1:<port>/api/sync", or wss.
    std::string sync_url() const;
    // The authority that signed the server's certificate (Transport::Tls).
    const std::string& certificate_authority_pem() const;

    // --- What the client did. The waits fail the test by throwing when
    // nothing comes within `patience`, so a broken client cannot hang a run.
    static constexpr std::chrono::seconds patience{20};
    Handshake next_handshake();
    nlohmann::json next_message();
    // Skips messages of other types; returns the first of `type`.
    nlohmann::json next_message_of_type(const std::string& type);
    std::size_t handshake_count() const;
    // Drops the messages recorded so far, so that the next waits see only newer ones.
    void forget_messages();
    // From now on keeps no messages or handshakes, for a deployment that runs
    // for hours and is never asked what it received.
    void keep_no_records();
    // Waits until every accepted connection has been closed by the client.
    void wait_until_no_connection_is_open();
    void wait_until_open_connections_are(std::size_t count);

    // --- Scripting the newest connection.
    void send(const nlohmann::json& message);
    void send_text(std::string text);
    void send_binary(std::string bytes);
    void send_ping();
    void close(std::uint16_t code, std::string reason);
    void close_without_body();
    void drop_connection();
    // Answers the next `count` handshakes with this status and body.
    void refuse_handshakes(unsigned status, std::string body, unsigned count = 1);
    // Extra headers of every accepted handshake's response.
    void set_handshake_headers(std::map<std::string, std::string> headers);
    // Answers every query-set change, authentication, mutation and action as
    // a deployment would, with a transition after every change.
    void serve(Backend backend);
    // While serving: the query's new value, kept for later subscriptions and
    // pushed at once to every open connection that holds the query.
    void set_query_value(const std::string& udf_path, nlohmann::json value);
    // From now on sends every open connection a Ping message every
    // `interval`, as a deployment does: a client takes a server that says
    // nothing for 30 seconds for gone and connects again.
    void send_heartbeats(std::chrono::milliseconds interval = std::chrono::seconds(15));

    // The query's failure, pushed to every open connection that holds it;
    // later subscriptions get the kept value again.
    void fail_query(const std::string& udf_path, const std::string& message);

    // --- Server messages in the protocol's form. A transition moves the
    // connection's state version to what the client last asked for, at a new
    // timestamp; `timestamp` gives the text form of a server timestamp.
    // With `timestamp`, the transition ends at that server timestamp.
    void push_transition(std::vector<nlohmann::json> modifications = {},
                         std::optional<std::uint64_t> timestamp = std::nullopt);
    // Answers a mutation with success at a timestamp `ahead` of the last
    // one, returned; transitions pushed meanwhile stay below it.
    std::uint64_t respond_to_mutation(std::uint32_t request_id, nlohmann::json result, std::uint64_t ahead = 1);
    static nlohmann::json query_updated(std::uint32_t query_id, nlohmann::json value);
    static nlohmann::json query_failed(std::uint32_t query_id, std::string message,
                                       std::optional<nlohmann::json> error_data = std::nullopt);
    static std::string timestamp(std::uint64_t nanoseconds);

    class Server;

private:
    explicit FakeDeployment(std::unique_ptr<Server> server);
    std::unique_ptr<Server> server_;
};

}  // namespace tidewell::test
