#pragma once

#include "platform/async/Clock.h"
#include "platform/async/MonotonicClock.h"
#include "platform/net/ListenerPeer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace boost::asio {
class io_context;
}

namespace tidewell::deployment {
class DeploymentSession;
}

namespace tidewell::localdeployment {

// The demo's backend over the sync protocol on loopback. Anyone on the
// machine can reach its port, so it lets in only the app's own client (no
// browser page, no other host name) and bounds what each connection may take.
// A connection reads the records of the user its token names; until it has
// one it reads only the public queries, and its mutations wait for the
// sign-in. Only a connection that holds nothing but public queries may stay
// without one. Runs on one thread: the io_context's, where `clock`'s timers
// run.
class DemoSyncServer final {
public:
    struct Backend {
        // The user a token names; "" for one this deployment does not believe.
        std::function<std::string(const std::string& token)> userOfToken;
        // A query's value (by function path, "module:function") as JSON text
        // for a user; "" for the public queries. Asked once for every
        // connection that reads it, until a change to it is published.
        std::function<std::string(const std::string& user, const std::string& query)> queryText;
        // The JSON texts of the new values of the queries a mutation changed,
        // or the message of the error it throws.
        using MutationOutcome = std::expected<std::map<std::string, std::string>, std::string>;
        // Runs a mutation as a user, and calls `done` on the server's thread
        // once its change is kept (or it failed). A user's mutations are
        // done in the order they were run.
        std::function<void(const std::string& user, const std::string& mutation, const nlohmann::json& arguments,
                           std::function<void(MutationOutcome)> done)>
            runMutation;
        // The functions it has, by path: a query or mutation that names
        // another is answered with a failure and not kept.
        std::set<std::string, std::less<>> queries;
        std::set<std::string, std::less<>> mutations;
        // Those of `queries` read without a sign-in, as the release policy is.
        std::set<std::string, std::less<>> publicQueries;
    };

    // Generous for the app, which keeps about seven connections signed in,
    // a handful of queries on each, and opens one more for each mutation.
    struct Limits {
        // Connections without a sign-in, still in their handshake or
        // upgraded; when all are taken the oldest is closed to make room, so
        // silent or reconnecting peers only take each other's places.
        std::size_t maximumSignedOut = 16;
        std::size_t maximumSignedIn = 64;
        platform::MonotonicClock::Duration handshakeDeadline = std::chrono::seconds(5);
        // A connection that has neither shown a valid token nor asked for a
        // public query within this of its upgrade is closed; so is one
        // without a token this long after it asked for anything else.
        platform::MonotonicClock::Duration authenticationDeadline = std::chrono::seconds(5);
        // A peer that says nothing for this is closed (its WebSocket layer
        // answers the pings sent when it has been quiet for half of it).
        std::chrono::milliseconds idleDeadline = std::chrono::seconds(30);
        platform::Clock::Duration heartbeatInterval = std::chrono::seconds(15);
        // One more query, or one more mutation kept for a sign-in still to
        // come, closes the connection; so does holding more bytes, counting
        // its queries' names, waiting mutations and messages its peer has not
        // read yet. Without a sign-in it may hold one largest message's
        // worth: the app's connection that reads the release policy holds a
        // few hundred bytes, and 16 of them stay within a few MiB.
        std::size_t maximumQueries = 64;
        std::size_t maximumWaitingMutations = 100;
        std::size_t maximumHeldBytes = 16 << 20;
        std::size_t maximumHeldBytesSignedOut = 256 << 10;
        // A longer message is refused before it is read, and closes its
        // connection. The app's largest on the benchmarks' large accounts is
        // a routine saved with all 1,600 blocklists of the 16x account:
        // 26.5 kB (a routine save as the routine-save benchmark makes it is
        // 413 bytes, a blocklist of 200 sites 4.7 kB). This is about ten
        // times that; a blocklist of some 12,000 sites still fits.
        std::size_t maximumMessageBytes = 256 << 10;
    };

    // Listens on 127.0.0.1:`port` (0 picks a free one) and serves on `io`,
    // with its heartbeats on `clock` and its deadlines on `deadlines`.
    // Throws when the port cannot be had.
    static std::unique_ptr<DemoSyncServer> start(boost::asio::io_context& io, platform::Clock& clock,
                                                 std::uint16_t port, Backend backend, Limits limits,
                                                 platform::MonotonicClock& deadlines);
    static std::unique_ptr<DemoSyncServer> start(boost::asio::io_context& io, platform::Clock& clock,
                                                 std::uint16_t port, Backend backend, Limits limits) {
        return start(io, clock, port, std::move(backend), limits, platform::MonotonicClock::system());
    }
    static std::unique_ptr<DemoSyncServer> start(boost::asio::io_context& io, platform::Clock& clock,
                                                 std::uint16_t port, Backend backend) {
        return start(io, clock, port, std::move(backend), Limits{});
    }
    // Serves only the sessions handed to it below, on the caller's thread:
    // the server's own handling, driven without sockets.
    static std::unique_ptr<DemoSyncServer> serveWithoutListening(platform::Clock& clock, Backend backend);
    // A session upgraded, with its standing `peer`; one of its peer's text
    // messages, which may end it; its end.
    void accept(std::shared_ptr<deployment::DeploymentSession> session, platform::ListenerPeer peer);
    void receive(deployment::DeploymentSession& session, const std::string& text);
    void end(const deployment::DeploymentSession& session);
    ~DemoSyncServer();
    DemoSyncServer(const DemoSyncServer&) = delete;
    DemoSyncServer& operator=(const DemoSyncServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>"
    std::string url() const;

    // Pushes the new values of queries (their JSON texts, by function path)
    // to the user's open connections that hold them. Every change to a user's
    // records comes through here or a mutation: the server answers from what
    // it last wrote.
    void publish(const std::string& user, std::map<std::string, std::string> texts);

    class Server;

private:
    explicit DemoSyncServer(std::shared_ptr<Server> server);
    std::shared_ptr<Server> server_;
};

}  // namespace tidewell::localdeployment
