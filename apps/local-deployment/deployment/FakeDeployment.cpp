/*
 * Runs a fake sync deployment for tests. A `Server` on its own thread accepts loopback WebSocket
 * connections, over TLS with a freshly generated authority when asked. It records every handshake
 * and client message in queues guarded by a mutex, and answers protocol messages from a scripted
 * `Backend`. The test's thread touches server state only through `on_server`, which posts a step
 * to the io_context and blocks for its result; `next_handshake` and `next_message` wait on a
 * condition variable with a deadline. Each session gets a `Connection` keyed by its address, the
 * newest is kept for scripting, and one shared clock stamps every transition and mutation
 * response.
 */
#include "deployment/FakeDeployment.h"

#include "deployment/DeploymentSession.h"
#include "deployment/TestCertificateAuthority.h"
#include "platform/async/AcceptPause.h"
#include "platform/async/ConnectionBudget.h"
#include "platform/async/UseTuple.h"
#include "sync/protocol/CounterText.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tidewell::test {

namespace asio = boost::asio;
using asio::ip::tcp;
using nlohmann::json;
using Outbound = DeploymentSession::Outbound;

namespace {

// A connection's state version as sent in transitions; all parts start at zero, so a connection's
// first transition starts from zeros.
struct StateVersion {
    std::uint32_t query_set = 0;
    std::uint32_t identity = 0;
    std::uint64_t ts = 0;
};

// What one connection has asked for, and where its state stands.
struct Connection {
    std::shared_ptr<DeploymentSession> session;
    StateVersion version;
    // The versions the client last asked for; `push_transition` copies them into the end version
    // with a fresh timestamp.
    std::uint32_t asked_query_set = 0;
    std::uint32_t asked_identity = 0;
    // Whose records it reads, when the backend keeps users apart; until it
    // authenticates, those of the user that no token names. A connection
    // whose user is "" reads nothing, and its mutations wait for a sign-in
    // until a token has been refused.
    std::optional<std::string> user;
    // Mutations held while the connection reads no records and no token has been refused; they are
    // applied in arrival order once it signs in or is refused.
    std::vector<json> waiting_mutations;
    // Once set, mutations are applied (and refused as not signed in) instead of held.
    bool token_refused = false;
    // Function path, as a test writes it, by query identifier.
    std::map<std::uint32_t, std::string> queries;
};

// Function paths as a test writes them: "module:function", without the
// extension that canonical paths give the module.
std::string without_module_extension(std::string path) {
    // For "api/notes.js:list" the colon is at 12, the three characters before it are ".js" and are
    // erased, giving "api/notes:list"; with no colon the end of the path is checked, so
    // "api/notes.js" becomes "api/notes".
    const auto colon = path.find(':');
    const auto module_end = colon == std::string::npos ? path.size() : colon;
    // The `>= 3` test keeps `module_end - 3` from wrapping below zero on short paths.
    if (module_end >= 3 && path.compare(module_end - 3, 3, ".js") == 0) path.erase(module_end - 3, 3);
    return path;
}

}  // namespace

class FakeDeployment::Server final : public DeploymentSession::Host {
public:
    // With TLS, a generated authority signs a server certificate for `certificate_names`, and its
    // PEM is kept so a test's client can trust it.
    Server(Transport transport, const std::string& certificate_names, std::uint16_t port) : transport_(transport) {
        if (transport == Transport::Tls) {
            const auto authority = TestCertificateAuthority::generate(certificate_names);
            authority_pem_ = authority.authority_certificate_pem;
            tls_.emplace(asio::ssl::context::tls_server);
            tls_->use_certificate_chain(asio::buffer(authority.server_certificate_pem));
            tls_->use_private_key(asio::buffer(authority.server_private_key_pem), asio::ssl::context::pem);
        }
        // Listens on loopback only; port 0 lets the system pick one, which `port_` reads back.
        acceptor_.open(tcp::v4());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        // The accept loop is queued before the thread starts, so it runs as soon as `run` begins.
        asio::co_spawn(io_, accept_connections(), asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }

    // Teardown runs on the server's thread so it does not race the sessions: closing the acceptor
    // ends `accept_connections`, clearing the map and `current_` drops the connections held here,
    // and `stop` makes `run` return so the join can finish.
    ~Server() override {
        asio::post(io_, [this] {
            acceptor_.close();
            current_.reset();
            connections_.clear();
            io_.stop();
        });
        thread_.join();
    }

    std::string url(const char* plain, const char* secure) const {
        return std::string(transport_ == Transport::Tls ? secure : plain) + "://127.0.0.1:" + std::to_string(port_);
    }
    const std::string& authority_pem() const { return authority_pem_; }

    // Runs `step` on the server's thread and waits for it.
    template <typename Step>
    auto on_server(Step step) {
        std::packaged_task<decltype(step())()> task(std::move(step));
        auto result = task.get_future();
        asio::post(io_, [&task] { task(); });
        return result.get();
    }

    // Goes to the newest connection; with none accepted yet, `newest` throws and the error reaches
    // the caller.
    void enqueue(Outbound outbound) {
        on_server([&] { newest().session->enqueue(std::move(outbound)); });
    }

    // The next `count` handshakes are refused with `status` and `body`, as `take_refusal` hands
    // them out.
    void refuse(unsigned status, std::string body, unsigned count) {
        on_server([&] { refusal_ = Refusal{status, std::move(body), count}; });
    }
    void set_headers(std::map<std::string, std::string> headers) {
        on_server([&] { handshake_headers_ = std::move(headers); });
    }
    void serve(Backend backend) {
        on_server([&] { backend_ = std::move(backend); });
    }

    // The start version is what the connection last had; the end copies the versions it asked for,
    // stamped with `timestamp` or the next tick of the shared clock. With `clock_` at 10 and no
    // timestamp, the end carries 11 and the clock moves to 11; a given timestamp replaces the
    // clock, even with an earlier value.
    void push_transition(Connection& connection, std::vector<json> modifications = {},
                         std::optional<std::uint64_t> timestamp = std::nullopt) {
        const StateVersion start = connection.version;
        clock_ = timestamp.value_or(clock_ + 1);
        connection.version = StateVersion{connection.asked_query_set, connection.asked_identity, clock_};
        connection.session->enqueue(DeploymentSession::Text{json{
            {"type", "Transition"},
            {"startVersion", to_json(start)},
            {"endVersion", to_json(connection.version)},
            {"modifications", std::move(modifications)}}.dump()});
    }

    // One transition to every open connection that holds `udf_path` (of
    // `user` only, when given), with the modification that `make` gives for
    // its query there.
    void push_to_holders(const std::string& udf_path, const std::function<json(std::uint32_t query_id)>& make,
                         const std::optional<std::string>& user = std::nullopt) {
        // Skips connections that read no records and, when `user` is given, those of other users;
        // a connection holding no query at `udf_path` gets no transition at all.
        for (auto& [session, connection] : connections_) {
            if (!reads_records(*connection) || (user && user_of(*connection) != *user)) continue;
            std::vector<json> modifications;
            for (const auto& [query_id, path] : connection->queries) {
                if (path == udf_path) modifications.push_back(make(query_id));
            }
            if (!modifications.empty()) push_transition(*connection, std::move(modifications));
        }
    }

    // Re-arms after each tick, so pings go every `interval` until the timer is cancelled or `io_`
    // stops; a second call resets the one timer, cancelling the pending wait.
    void send_heartbeats(std::chrono::milliseconds interval) {
        heartbeat_.expires_after(interval);
        heartbeat_.async_wait([this, interval](const boost::system::error_code& error) {
            // A cancelled wait arrives with an error, which ends that chain of ticks.
            if (error) return;
            for (auto& [session, connection] : connections_)
                connection->session->enqueue(DeploymentSession::Text{json{{"type", "Ping"}}.dump()});
            send_heartbeats(interval);
        });
    }

    // The value is stored so that later subscribers read it, then pushed to the current holders.
    void set_query_value(const std::string& udf_path, json value) {
        if (!backend_) throw std::logic_error("fake deployment: set_query_value needs serve()");
        backend_->query_values[udf_path] = value;
        push_to_holders(udf_path, [&](std::uint32_t query_id) { return query_updated(query_id, value); });
    }

    void push_user_values(const std::string& user, const std::map<std::string, json>& values) {
        for (const auto& [udf_path, value] : values) {
            push_to_holders(
                udf_path, [&](std::uint32_t query_id) { return query_updated(query_id, value); }, user);
        }
    }

    // Resolved on first use: the user of the empty token, or "" when there is no backend or no
    // token mapping; the result is cached in `connection.user`, which is why the connection is
    // taken by non-const reference.
    const std::string& user_of(Connection& connection) const {
        if (!connection.user) connection.user = backend_ && backend_->user_of_token ? backend_->user_of_token("") : "";
        return *connection.user;
    }

    // False only when the backend keeps users apart and the connection's user is ""; with no
    // backend every connection reads.
    bool reads_records(Connection& connection) const {
        return !backend_ || !backend_->user_of_token || !user_of(connection).empty();
    }

    // Needs `backend_`; a per-user lookup wins over the shared table, and a path with no stored
    // value reads as JSON null.
    json query_value(Connection& connection, const std::string& udf_path) const {
        if (backend_->user_query_value) return backend_->user_query_value(user_of(connection), udf_path);
        const auto value = backend_->query_values.find(udf_path);
        return value == backend_->query_values.end() ? json() : value->second;
    }

    void fail_query(const std::string& udf_path, const std::string& message) {
        push_to_holders(udf_path, [&](std::uint32_t query_id) { return query_failed(query_id, message); });
    }

    // Scripting steps from the test's thread act on this connection, so they fail until one has
    // been accepted.
    Connection& newest() {
        if (!current_) throw std::logic_error("fake deployment: no connection to script");
        return *current_;
    }

    // `ahead` puts the response's timestamp past the clock, but only `ahead == 1` moves the clock:
    // with `clock_` at 10 and `ahead` 3, the response carries 13, the clock stays 10 and the next
    // transition gets 11. Only mutation responses carry `ts`.
    std::uint64_t respond(Connection& connection, std::uint32_t request_id, json result, bool mutation,
                          std::uint64_t ahead = 1) {
        json response{{"type", mutation ? "MutationResponse" : "ActionResponse"},
                      {"requestId", request_id},
                      {"success", true},
                      {"result", std::move(result)}};
        const std::uint64_t ts = clock_ + ahead;
        if (ahead == 1) clock_ = ts;
        if (mutation) response["ts"] = FakeDeployment::timestamp(ts);
        response["logLines"] = json::array();
        connection.session->enqueue(DeploymentSession::Text{response.dump()});
        return ts;
    }

    // Recorded traffic, shared with the test's thread.
    template <typename Ready>
    void wait(std::unique_lock<std::mutex>& lock, Ready ready, const char* what) {
        if (!changed_.wait_for(lock, FakeDeployment::patience, ready)) {
            throw std::runtime_error(std::string("fake deployment: no ") + what + " came");
        }
    }
    // Guards the fields from here to `open_connection_count_`, which both threads touch; each
    // change notifies `changed_`.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Handshake> handshakes_;
    std::deque<json> messages_;
    // When false, handshakes and messages are no longer queued; handshakes are still counted.
    bool keeps_records_ = true;
    std::size_t handshake_count_ = 0;
    std::size_t open_connection_count_ = 0;

    // Runs on the server's thread.
    void count_open_connection(const DeploymentSession& session, int change) override {
        // The newest connection stays scriptable after it closes.
        if (change < 0) connections_.erase(&session);
        // Each change wakes waiters such as `wait_until_open_connections_are`.
        std::lock_guard lock(mutex_);
        open_connection_count_ += change;
        changed_.notify_all();
    }
    void record_handshake(Handshake handshake) override;
    bool on_client_message(const DeploymentSession& session, const std::string& text) override;
    std::optional<std::pair<unsigned, std::string>> take_refusal() override;
    const std::map<std::string, std::string>& handshake_headers() const override { return handshake_headers_; }
    // Without local-client limits there is no budget, so a connection is admitted with no place to
    // hold.
    std::unique_ptr<platform::ConnectionBudget::Place> admit(std::function<void()> evict) override {
        return budget_ ? budget_->admit(std::move(evict)) : nullptr;
    }
    // All three deadlines are unset until `admit_only_local_clients` sets limits.
    std::optional<std::chrono::milliseconds> handshake_deadline() const override {
        if (!local_clients_) return std::nullopt;
        return local_clients_->handshake_deadline;
    }
    std::optional<std::chrono::milliseconds> authentication_deadline() const override {
        if (!local_clients_) return std::nullopt;
        return local_clients_->authentication_deadline;
    }
    std::optional<std::chrono::milliseconds> idle_deadline() const override {
        if (!local_clients_) return std::nullopt;
        return local_clients_->idle_deadline;
    }
    std::optional<unsigned> screen(const Handshake& handshake, platform::ConnectionBudget::Place* place) override {
        if (!local_clients_) return std::nullopt;
        // The app's client sends no Origin; a browser page always does. A
        // rebinding site's page names its own host.
        const auto host = handshake.headers.find("host");
        if (handshake.headers.contains("origin") || host == handshake.headers.end() ||
            host->second != "127.0.0.1:" + std::to_string(port_))
            return 403;
        // A connection holding a place must also have it proven by the budget, else 503; a null
        // place skips this check.
        if (place && !budget_->prove(*place)) return 503;
        return std::nullopt;
    }
    // The budget takes `maximum_handshaking` as its unproven bound and `maximum_connections` as
    // its proven one.
    void admit_only_local_clients(LocalClientLimits limits) {
        local_clients_ = limits;
        budget_.emplace(platform::ConnectionBudget::Limits{.unproven = limits.maximum_handshaking,
                                                           .proven = limits.maximum_connections});
    }
    // Each new session becomes the newest and is tracked; the previous newest stays in
    // `connections_` until it closes.
    void set_current(std::shared_ptr<DeploymentSession> session) override {
        current_ = std::make_shared<Connection>();
        current_->session = std::move(session);
        connections_[current_->session.get()] = current_;
    }

private:
    struct Refusal {
        unsigned status;
        std::string body;
        unsigned count;
    };

    // Timestamps travel as decimal strings, as in mutation responses.
    static json to_json(const StateVersion& version) {
        return json{{"querySet", version.query_set},
                    {"identity", version.identity},
                    {"ts", FakeDeployment::timestamp(version.ts)}};
    }

    asio::awaitable<void> accept_connections();
    // False for a message of no type the protocol knows.
    bool handle_client_message(Connection& connection, json message);
    void apply_mutation(Connection& connection, const json& message);

    Transport transport_;
    std::string authority_pem_;
    std::uint16_t port_ = 0;
    std::optional<Refusal> refusal_;
    std::optional<LocalClientLimits> local_clients_;
    std::optional<platform::ConnectionBudget> budget_;
    std::map<std::string, std::string> handshake_headers_;
    std::optional<Backend> backend_;
    // One server clock for every connection, as a deployment has.
    std::uint64_t clock_ = 1'700'000'000'000'000'000;
    // Keyed by session address; entries are added by `set_current` and removed when
    // `count_open_connection` reports a negative change.
    std::map<const DeploymentSession*, std::shared_ptr<Connection>> connections_;
    std::shared_ptr<Connection> current_;
    std::optional<asio::ssl::context> tls_;
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    // One timer serves all heartbeats, so only the latest `send_heartbeats` interval is in effect.
    asio::steady_timer heartbeat_{io_};
    std::thread thread_;
};

asio::awaitable<void> FakeDeployment::Server::accept_connections() {
    for (;;) {
        auto [error, socket] = co_await acceptor_.async_accept(platform::useTuple);
        // Closing the acceptor aborts the pending accept, which ends the loop.
        if (error == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
        if (error) {
            // Other accept errors wait in `pauseAfterFailedAccept` before the next try rather than
            // retrying at once.
            co_await platform::pauseAfterFailedAccept(error);
            continue;
        }
        boost::system::error_code ignored;  // a client gone already fails at its handshake
        // Disables Nagle's algorithm so small frames go out without delay.
        socket.set_option(tcp::no_delay(true), ignored);
        // Each socket is served on its own and the loop goes straight back to accepting.
        if (tls_) {
            DeploymentSession::serve(std::move(socket), *tls_, *this);
        } else {
            DeploymentSession::serve(std::move(socket), *this);
        }
    }
}

void FakeDeployment::Server::record_handshake(Handshake handshake) {
    std::lock_guard lock(mutex_);
    if (keeps_records_) handshakes_.push_back(std::move(handshake));
    ++handshake_count_;
    changed_.notify_all();
}

// Each refused handshake spends one of `count`; at zero the refusal stays set but refuses nothing.
// With count 2, the next two handshakes are refused and the third is admitted.
std::optional<std::pair<unsigned, std::string>> FakeDeployment::Server::take_refusal() {
    if (!refusal_ || refusal_->count == 0) return std::nullopt;
    --refusal_->count;
    return std::pair{refusal_->status, refusal_->body};
}

bool FakeDeployment::Server::on_client_message(const DeploymentSession& session, const std::string& text) {
    // Parsed without exceptions: malformed text becomes a discarded value, which is still
    // recorded, then fails `is_object` and ends the connection.
    json message = json::parse(text, nullptr, false);
    {
        std::lock_guard lock(mutex_);
        if (keeps_records_) messages_.push_back(message);
        changed_.notify_all();
    }
    if (!message.is_object()) return false;
    const auto found = connections_.find(&session);
    // Messages from a session no longer tracked are recorded but not handled.
    if (found == connections_.end()) return true;
    // A message without the members its type needs, or with members of
    // another type, is the peer's fault; a connection that sent one is closed.
    try {
        if (!handle_client_message(*found->second, std::move(message))) return false;
    } catch (const json::exception&) {
        return false;
    }
    // Holding more mutations than allowed ends the connection: with a maximum of 2, the message
    // that makes the third waiting one returns false.
    const auto& waiting = found->second->waiting_mutations;
    return !local_clients_ || waiting.size() <= local_clients_->maximum_waiting_mutations;
}

bool FakeDeployment::Server::handle_client_message(Connection& connection, json message) {
    // A missing or non-string type throws `json::exception`, which the caller turns into a close.
    const std::string type = message.at("type").get<std::string>();
    static const std::set<std::string, std::less<>> known{"Connect", "ModifyQuerySet", "Mutation",
                                                          "Action",  "Authenticate",   "Event"};
    // "Connect" and "Event" are known types but get no reply.
    if (!known.contains(type)) return false;
    if (type == "ModifyQuerySet") {
        // Changes apply in the order listed; a Remove for an id the connection never added still
        // reports QueryRemoved.
        connection.asked_query_set = message.at("newVersion").get<std::uint32_t>();
        std::vector<json> modifications;
        for (const auto& change : message.at("modifications")) {
            const auto query_id = change.at("queryId").get<std::uint32_t>();
            if (change.at("type") == "Remove") {
                connection.queries.erase(query_id);
                modifications.push_back(json{{"type", "QueryRemoved"}, {"queryId", query_id}});
                continue;
            }
            const std::string path = without_module_extension(change.at("udfPath"));
            connection.queries[query_id] = path;
            // Without a backend, or for a connection that reads nothing, the query is registered
            // silently and gets its value later, at sign-in or on a push.
            if (backend_ && reads_records(connection))
                modifications.push_back(query_updated(query_id, query_value(connection, path)));
        }
        // Without a backend no transition is sent at all, not even for removals.
        if (backend_) push_transition(connection, std::move(modifications));
    } else if (type == "Authenticate") {
        const auto base_version = message.at("baseVersion").get<std::uint32_t>();
        std::vector<json> modifications;
        if (backend_ && backend_->user_of_token) {
            // Another user's queries read other records.
            const bool has_token = message.value("tokenType", "") == "User" && message.contains("value");
            // Only a User token with a value is looked up; any other kind, or none, maps as the
            // empty token does.
            connection.user = backend_->user_of_token(has_token ? message.at("value").get<std::string>() : "");
            // A token mapping to "" is refused: an AuthError, no transition, and the held
            // mutations are applied now, each answered as not signed in.
            if (has_token && connection.user->empty()) {
                connection.token_refused = true;
                connection.session->enqueue(DeploymentSession::Text{json{
                    {"type", "AuthError"},
                    {"error", "The token is not valid"},
                    {"baseVersion", base_version},
                    {"authUpdateAttempted", true}}.dump()});
                for (const json& waiting : std::exchange(connection.waiting_mutations, {}))
                    apply_mutation(connection, waiting);
                return true;
            }
            // Every registered query is read again, since the new user's records may differ.
            if (reads_records(connection)) {
                for (const auto& [query_id, path] : connection.queries) {
                    modifications.push_back(query_updated(query_id, query_value(connection, path)));
                }
            }
        }
        if (reads_records(connection)) connection.session->authenticated();
        // The identity version steps past the one the client based on: baseVersion 4 asks for 5.
        connection.asked_identity = base_version + 1;
        if (backend_) push_transition(connection, std::move(modifications));
        // Held mutations are applied after the transition, so their responses follow it.
        if (reads_records(connection)) {
            for (const json& waiting : std::exchange(connection.waiting_mutations, {}))
                apply_mutation(connection, waiting);
        }
    } else if (type == "Mutation" && backend_ && backend_->apply_mutation) {
        // Signed out with no token refused yet, the mutation waits for a sign-in instead of being
        // refused.
        if (!reads_records(connection) && !connection.token_refused) {
            // Checked now, so that a malformed one is not found only at the sign-in.
            message.at("requestId").get<std::uint32_t>();
            message.at("udfPath").get_ref<const std::string&>();
            message.at("args");
            connection.waiting_mutations.push_back(std::move(message));
            return true;
        }
        apply_mutation(connection, message);
    } else if ((type == "Mutation" || type == "Action") && backend_) {
        const auto& path = message.at("udfPath").get_ref<const std::string&>();
        json result = backend_->function_result ? backend_->function_result(path, message.at("args")) : json();
        respond(connection, message.at("requestId").get<std::uint32_t>(), std::move(result), type == "Mutation");
        if (type == "Mutation") push_transition(connection);
    }
    return true;
}

void FakeDeployment::Server::apply_mutation(Connection& connection, const json& message) {
    const auto request_id = message.at("requestId").get<std::uint32_t>();
    const auto refuse = [&](const std::string& error) {
        connection.session->enqueue(DeploymentSession::Text{json{
            {"type", "MutationResponse"},
            {"requestId", request_id},
            {"success", false},
            {"result", error},
            {"logLines", json::array()}}.dump()});
    };
    // Reached for held mutations too, after a refused token.
    if (!reads_records(connection)) return refuse("Not signed in");
    // The wire form carries the one argument object in an array.
    const json& args = message.at("args");
    // A single-element array is unwrapped: [{"x":1}] passes {"x":1}; any other shape passes as it
    // is.
    auto applied = backend_->apply_mutation(user_of(connection), without_module_extension(message.at("udfPath")),
                                            args.is_array() && args.size() == 1 ? args[0] : args);
    // A failure sends its error in an unsuccessful response, with no transition.
    if (!applied) return refuse(applied.error());
    respond(connection, request_id, std::move(applied->result), true);
    // A per-user backend pushes changes to that user's connections only; otherwise each change is
    // stored and pushed to every holder.
    if (backend_->user_query_value) {
        push_user_values(user_of(connection), applied->changed_values);
    } else {
        for (auto& [udf_path, value] : applied->changed_values) set_query_value(udf_path, std::move(value));
    }
    // The mutating connection gets a final transition even when it holds none of the changed
    // queries, after any transitions the pushes gave it.
    push_transition(connection);
}

FakeDeployment::FakeDeployment(std::unique_ptr<Server> server) : server_(std::move(server)) {}
FakeDeployment::~FakeDeployment() = default;

// The server is listening, with its thread running, before this returns.
std::unique_ptr<FakeDeployment> FakeDeployment::start(Transport transport, const std::string& certificate_names,
                                                      std::uint16_t port) {
    return std::unique_ptr<FakeDeployment>(
        new FakeDeployment(std::make_unique<Server>(transport, certificate_names, port)));
}

std::string FakeDeployment::url() const {
    return server_->url("http", "https");
}
std::string FakeDeployment::sync_url() const {
    return server_->url("ws", "wss") + "/api/sync";
}
const std::string& FakeDeployment::certificate_authority_pem() const {
    return server_->authority_pem();
}

// Takes the oldest recorded handshake, waiting up to `patience` for one.
FakeDeployment::Handshake FakeDeployment::next_handshake() {
    std::unique_lock lock(server_->mutex_);
    server_->wait(
        lock, [&] { return !server_->handshakes_.empty(); }, "handshake");
    Handshake handshake = std::move(server_->handshakes_.front());
    server_->handshakes_.pop_front();
    return handshake;
}

json FakeDeployment::next_message() {
    std::unique_lock lock(server_->mutex_);
    server_->wait(
        lock, [&] { return !server_->messages_.empty(); }, "client message");
    json message = std::move(server_->messages_.front());
    server_->messages_.pop_front();
    return message;
}

// Discards messages of other types, unparsed ones included; each `next_message` has its own
// patience, so a steady stream of other messages keeps it waiting.
json FakeDeployment::next_message_of_type(const std::string& type) {
    for (;;) {
        json message = next_message();
        if (message.is_object() && message.value("type", "") == type) return message;
    }
}

void FakeDeployment::forget_messages() {
    std::lock_guard lock(server_->mutex_);
    server_->messages_.clear();
}

// Drops what was queued and stops queuing; `handshake_count` goes on counting.
void FakeDeployment::keep_no_records() {
    std::lock_guard lock(server_->mutex_);
    server_->keeps_records_ = false;
    server_->messages_.clear();
    server_->handshakes_.clear();
}

std::size_t FakeDeployment::handshake_count() const {
    std::lock_guard lock(server_->mutex_);
    return server_->handshake_count_;
}

void FakeDeployment::wait_until_no_connection_is_open() {
    wait_until_open_connections_are(0);
}

// Waits for this exact count, not for a count at or below it.
void FakeDeployment::wait_until_open_connections_are(std::size_t count) {
    std::unique_lock lock(server_->mutex_);
    server_->wait(
        lock, [&] { return server_->open_connection_count_ == count; }, "change of the open connections");
}

// This and the sends below go to the newest connection, queued behind anything it has not yet
// written.
void FakeDeployment::send(const json& message) {
    server_->enqueue(DeploymentSession::Text{message.dump()});
}
void FakeDeployment::send_text(std::string text) {
    server_->enqueue(DeploymentSession::Text{std::move(text)});
}
void FakeDeployment::send_binary(std::string bytes) {
    server_->enqueue(DeploymentSession::Binary{std::move(bytes)});
}
void FakeDeployment::send_ping() {
    server_->enqueue(DeploymentSession::Ping{});
}
void FakeDeployment::close(std::uint16_t code, std::string reason) {
    server_->enqueue(DeploymentSession::Close{code, std::move(reason)});
}
void FakeDeployment::close_without_body() {
    server_->enqueue(DeploymentSession::Close{});
}
void FakeDeployment::drop_connection() {
    server_->enqueue(DeploymentSession::Drop{});
}

void FakeDeployment::refuse_handshakes(unsigned status, std::string body, unsigned count) {
    server_->refuse(status, std::move(body), count);
}
void FakeDeployment::set_handshake_headers(std::map<std::string, std::string> headers) {
    server_->set_headers(std::move(headers));
}
void FakeDeployment::serve(Backend backend) {
    server_->serve(std::move(backend));
}

// Goes to the newest connection, with the same stamping as the server's own transitions.
void FakeDeployment::push_transition(std::vector<json> modifications, std::optional<std::uint64_t> timestamp) {
    server_->on_server([&] { server_->push_transition(server_->newest(), std::move(modifications), timestamp); });
}

// Returns the timestamp the response carries, so a test can match it against later transitions.
std::uint64_t FakeDeployment::respond_to_mutation(std::uint32_t request_id, json result, std::uint64_t ahead) {
    return server_->on_server(
        [&] { return server_->respond(server_->newest(), request_id, std::move(result), true, ahead); });
}

void FakeDeployment::set_query_value(const std::string& udf_path, json value) {
    server_->on_server([&] { server_->set_query_value(udf_path, std::move(value)); });
}

void FakeDeployment::admit_only_local_clients(LocalClientLimits limits) {
    server_->on_server([&] { server_->admit_only_local_clients(limits); });
}

void FakeDeployment::send_heartbeats(std::chrono::milliseconds interval) {
    server_->on_server([&] { server_->send_heartbeats(interval); });
}

// `change` runs on the server's thread, before its values are pushed to that user's connections.
void FakeDeployment::change_user_records(const std::string& user, std::function<std::map<std::string, json>()> change) {
    server_->on_server([&] { server_->push_user_values(user, change()); });
}

void FakeDeployment::fail_query(const std::string& udf_path, const std::string& message) {
    server_->on_server([&] { server_->fail_query(udf_path, message); });
}

std::string FakeDeployment::timestamp(std::uint64_t nanoseconds) {
    return sync::u64_to_string(nanoseconds);
}

json FakeDeployment::query_updated(std::uint32_t query_id, json value) {
    return json{
        {"type", "QueryUpdated"}, {"queryId", query_id}, {"value", std::move(value)}, {"logLines", json::array()}};
}

// `errorData` is present only when given.
json FakeDeployment::query_failed(std::uint32_t query_id, std::string message, std::optional<json> error_data) {
    json failure{{"type", "QueryFailed"},
                 {"queryId", query_id},
                 {"errorMessage", std::move(message)},
                 {"logLines", json::array()}};
    if (error_data) failure["errorData"] = std::move(*error_data);
    return failure;
}

}  // namespace tidewell::test
