/*
 * Runs a scriptable deployment server for tests on loopback, optionally over TLS with a freshly
 * generated authority. Its io_context runs on its own thread and hands each accepted socket to
 * DeploymentSession, which calls back into Server as its host. Server keeps each open session's
 * sync state and one shared timestamp clock. Once serve() is called, it also keeps a backend that
 * answers subscriptions and function calls. The test thread scripts the newest connection through
 * on_server, which runs each step on the server thread and waits for it, and reads recorded
 * handshakes and messages from queues under a mutex, waiting at most patience for each.
 */
#include "support/deployment/FakeDeployment.h"

#include "deployment/DeploymentSession.h"
#include "deployment/MessageRefusal.h"
#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"
#include "deployment/TransitionText.h"
#include "platform/async/AcceptPause.h"
#include "platform/async/UseTuple.h"
#include "support/deployment/TestCertificateAuthority.h"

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
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tidewell::test {

namespace asio = boost::asio;
using asio::ip::tcp;
using deployment::DeploymentSession;
using nlohmann::json;
using Outbound = DeploymentSession::Outbound;

namespace {

// What one connection has asked for, and where its state stands.
struct Connection {
    // Held by both connections_ and current_, so the newest connection outlives its entry in
    // connections_.
    std::shared_ptr<DeploymentSession> session;
    // Tracks the connection's queries and authentication and builds the transition texts pushed to
    // it.
    deployment::SyncConnectionState state;
};

}  // namespace

class FakeDeployment::Server final : public DeploymentSession::Host {
public:
    // Port 0 lets the system choose, and port_ reads back the port actually bound; the accept
    // coroutine is spawned before the thread starts and begins once io_.run does.
    Server(Transport transport, const std::string& certificate_names, std::uint16_t port) : transport_(transport) {
        if (transport == Transport::Tls) {
            const auto authority = TestCertificateAuthority::generate(certificate_names);
            authority_pem_ = authority.authority_certificate_pem;
            // authority_pem_ is the certificate a client needs to verify this server.
            tls_.emplace(asio::ssl::context::tls_server);
            tls_->use_certificate_chain(asio::buffer(authority.server_certificate_pem));
            tls_->use_private_key(asio::buffer(authority.server_private_key_pem), asio::ssl::context::pem);
        }
        acceptor_.open(tcp::v4());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port));
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        asio::co_spawn(io_, accept_connections(), asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }

    // Teardown runs on the server thread, which owns the acceptor and maps: closing the acceptor
    // ends the accept loop, clearing the maps releases the sessions, and stop makes run return.
    // The join must come before members are destroyed, since the thread uses io_.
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
        // The packaged task carries the step's result or exception back, and get rethrows it on
        // the caller's thread, such as newest()'s logic_error. Capturing task by reference holds
        // because get blocks until it has run; calling this from the server thread itself would
        // block forever.
        std::packaged_task<decltype(step())()> task(std::move(step));
        auto result = task.get_future();
        asio::post(io_, [&task] { task(); });
        return result.get();
    }

    void enqueue(Outbound outbound) {
        on_server([&] { newest().session->enqueue(std::move(outbound)); });
    }

    void refuse(unsigned status, std::string body, unsigned count) {
        on_server([&] { refusal_ = Refusal{status, std::move(body), count}; });
    }
    void set_headers(std::map<std::string, std::string> headers) {
        on_server([&] { handshake_headers_ = std::move(headers); });
    }
    void serve(Backend backend) {
        on_server([&] { backend_ = std::move(backend); });
    }

    void push_transition(Connection& connection, std::vector<deployment::ModificationText> modifications = {},
                         std::optional<std::uint64_t> timestamp = std::nullopt) {
        // An explicit timestamp sets the clock, even backwards; otherwise the clock advances by
        // one, so at 100 the transition carries 101.
        clock_ = timestamp.value_or(clock_ + 1);
        connection.session->enqueue(
            DeploymentSession::Text{connection.state.transition(std::move(modifications), clock_).text()});
    }

    // One transition to every open connection that holds `udf_path`, with
    // the modification that `make` gives for its query there.
    void push_to_holders(const std::string& udf_path, const std::function<json(std::uint32_t query_id)>& make) {
        // A connection holding the path under two query ids gets one transition with two
        // modifications; connections holding none get nothing.
        for (auto& [session, connection] : connections_) {
            std::vector<deployment::ModificationText> modifications;
            for (const auto& [query_id, path] : connection->state.queries()) {
                if (path == udf_path) modifications.emplace_back(make(query_id));
            }
            if (!modifications.empty()) push_transition(*connection, std::move(modifications));
        }
    }

    void send_heartbeats(std::chrono::milliseconds interval) {
        // Rearming cancels any pending wait, whose handler then sees an error and returns, so a
        // second call replaces the interval instead of starting a second series.
        heartbeat_.expires_after(interval);
        heartbeat_.async_wait([this, interval](const boost::system::error_code& error) {
            if (error) return;
            for (auto& [session, connection] : connections_)
                connection->session->enqueue(DeploymentSession::Text{json{{"type", "Ping"}}.dump()});
            send_heartbeats(interval);
        });
    }

    void set_query_value(const std::string& udf_path, json value) {
        // The value is kept in the backend, where later subscriptions read it, so serve() must
        // come first.
        if (!backend_) throw std::logic_error("fake deployment: set_query_value needs serve()");
        backend_->query_values[udf_path] = value;
        push_to_holders(udf_path, [&](std::uint32_t query_id) { return query_updated(query_id, value); });
    }

    json query_value(const std::string& udf_path) const {
        // Expects backend_ to be set; an unset path gives null JSON, which a new subscription then
        // receives.
        const auto value = backend_->query_values.find(udf_path);
        return value == backend_->query_values.end() ? json() : value->second;
    }

    void fail_query(const std::string& udf_path, const std::string& message) {
        push_to_holders(udf_path, [&](std::uint32_t query_id) { return query_failed(query_id, message); });
    }

    Connection& newest() {
        // Throws until a first connection is accepted; through on_server the error reaches the
        // test.
        if (!current_) throw std::logic_error("fake deployment: no connection to script");
        return *current_;
    }

    std::uint64_t respond(Connection& connection, std::uint32_t request_id, json result, bool mutation,
                          std::uint64_t ahead = 1) {
        // With the clock at 100, ahead 3 answers with 103 but leaves the clock, so the next
        // transition still gets 101; ahead 1 advances the clock. Only a mutation's reply carries
        // the timestamp.
        const std::uint64_t ts = clock_ + ahead;
        if (ahead == 1) clock_ = ts;
        connection.session->enqueue(DeploymentSession::Text{
            deployment::function_succeeded(request_id, std::move(result), mutation ? std::optional(ts) : std::nullopt)
                .dump()});
        return ts;
    }

    // Recorded traffic, shared with the test's thread.
    template <typename Ready>
    void wait(std::unique_lock<std::mutex>& lock, Ready ready, const char* what) {
        // Returns as soon as ready holds, rechecking it under the lock after each notify; throws
        // naming what was awaited once patience runs out.
        if (!changed_.wait_for(lock, FakeDeployment::patience, ready)) {
            throw std::runtime_error(std::string("fake deployment: no ") + what + " came");
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Handshake> handshakes_;
    std::deque<json> messages_;
    // When false, handshakes and messages are not queued, though handshake_count_ still rises.
    bool keeps_records_ = true;
    std::size_t handshake_count_ = 0;
    std::size_t open_connection_count_ = 0;

    // Runs on the server's thread.
    void count_open_connection(const DeploymentSession&, int change) override {
        std::lock_guard lock(mutex_);
        open_connection_count_ += change;
        changed_.notify_all();
    }
    // The newest connection stays scriptable after it ends.
    void ended(const DeploymentSession& session) override { connections_.erase(&session); }
    void record_handshake(Handshake handshake) override;
    deployment::Refusal on_client_message(const DeploymentSession& session, const std::string& text) override;
    std::optional<std::pair<unsigned, std::string>> take_refusal() override;
    const std::map<std::string, std::string>& handshake_headers() const override { return handshake_headers_; }
    // Any client may connect, for as long as it likes.
    std::optional<std::chrono::milliseconds> idle_deadline() const override { return std::nullopt; }
    std::optional<std::size_t> message_size_limit() const override { return std::nullopt; }
    std::optional<unsigned> screen(const Handshake&) override { return std::nullopt; }
    void accepting(std::shared_ptr<DeploymentSession> session, platform::ListenerPeer) override {
        // Each accepted session replaces current_ as the scripted connection; the previous one
        // stays in connections_ until it ends, so pushes and heartbeats still reach it.
        current_ = std::make_shared<Connection>();
        current_->session = std::move(session);
        connections_[current_->session.get()] = current_;
    }

private:
    struct Refusal {
        unsigned status;
        std::string body;
        // Handshakes still to be refused; take_refusal uses one up per call.
        unsigned count;
    };

    asio::awaitable<void> accept_connections();
    deployment::Refusal handle_client_message(Connection& connection, const json& message);

    Transport transport_;
    std::string authority_pem_;
    std::uint16_t port_ = 0;
    std::optional<Refusal> refusal_;
    std::map<std::string, std::string> handshake_headers_;
    std::optional<Backend> backend_;
    // One server clock for every connection, as a deployment has.
    std::uint64_t clock_ = 1'700'000'000'000'000'000;
    // Keyed by session address, so host callbacks that receive only the session can find its
    // state.
    std::map<const DeploymentSession*, std::shared_ptr<Connection>> connections_;
    std::shared_ptr<Connection> current_;
    std::optional<asio::ssl::context> tls_;
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    asio::steady_timer heartbeat_{io_};
    std::thread thread_;
};

asio::awaitable<void> FakeDeployment::Server::accept_connections() {
    for (;;) {
        auto [error, socket] = co_await acceptor_.async_accept(platform::useTuple);
        // The destructor's close ends the loop here; any other accept error pauses before the next
        // attempt.
        if (error == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
        if (error) {
            co_await platform::pauseAfterFailedAccept(error, platform::MonotonicClock::system());
            continue;
        }
        boost::system::error_code ignored;  // a client gone already fails at its handshake
        socket.set_option(tcp::no_delay(true), ignored);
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

std::optional<std::pair<unsigned, std::string>> FakeDeployment::Server::take_refusal() {
    // With count 2, the first two calls return the status and body and later ones return nothing.
    if (!refusal_ || refusal_->count == 0) return std::nullopt;
    --refusal_->count;
    return std::pair{refusal_->status, refusal_->body};
}

deployment::Refusal FakeDeployment::Server::on_client_message(const DeploymentSession& session,
                                                              const std::string& text) {
    // Unparsable text becomes a discarded value and is still recorded.
    json message = json::parse(text, nullptr, false);
    {
        std::lock_guard lock(mutex_);
        if (keeps_records_) messages_.push_back(message);
        changed_.notify_all();
    }
    return deployment::refusal_of(message, [&]() -> deployment::Refusal {
        // A session that has ended is no longer in connections_ and gets no handling.
        const auto found = connections_.find(&session);
        if (found == connections_.end()) return std::nullopt;
        return handle_client_message(*found->second, message);
    });
}

deployment::Refusal FakeDeployment::Server::handle_client_message(Connection& connection, const json& message) {
    const std::string type = message.at("type").get<std::string>();
    // Connect and Event are accepted without a reply; without a backend, only the query set and
    // authentication state change, leaving replies to the test.
    static const std::set<std::string, std::less<>> known{"Connect", "ModifyQuerySet", "Mutation",
                                                          "Action",  "Authenticate",   "Event"};
    if (!known.contains(type)) return deployment::protocol_error("unknown message type");
    if (type == "ModifyQuerySet") {
        // No limit is put on the query set size; each answered query gets its stored value, null
        // when none is set, and without a backend nothing is answered and no transition is sent.
        auto modifications = connection.state.change_query_set(
            message, std::numeric_limits<std::size_t>::max(),
            [&](std::uint32_t query_id, const std::string& path) -> deployment::SyncConnectionState::Answer {
                if (!backend_) return {};
                return {deployment::ModificationText(query_updated(query_id, query_value(path)))};
            });
        if (backend_) push_transition(connection, std::move(modifications));
    } else if (type == "Authenticate") {
        connection.state.authenticate(message);
        if (backend_) push_transition(connection);
    } else if ((type == "Mutation" || type == "Action") && backend_) {
        const auto& path = message.at("udfPath").get_ref<const std::string&>();
        // A backend without function_result answers every call with null.
        json result = backend_->function_result ? backend_->function_result(path, message.at("args")) : json();
        respond(connection, deployment::whole_number_member(message, "requestId"), std::move(result),
                type == "Mutation");
        // The reply takes the next clock value and this transition the one after, such as 101 then
        // 102.
        if (type == "Mutation") push_transition(connection);
    }
    return std::nullopt;
}

FakeDeployment::FakeDeployment(std::unique_ptr<Server> server) : server_(std::move(server)) {}
FakeDeployment::~FakeDeployment() = default;

// The server is bound and serving before this returns, so url() and sync_url() work at once.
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

// Takes the oldest recorded handshake, blocking until one is recorded.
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

json FakeDeployment::next_message_of_type(const std::string& type) {
    for (;;) {
        // Every message of another type, and any that is not an object, is dropped; patience
        // applies to each wait, so the total can exceed it while other messages keep arriving.
        json message = next_message();
        if (message.is_object() && message.value("type", "") == type) return message;
    }
}

void FakeDeployment::forget_messages() {
    std::lock_guard lock(server_->mutex_);
    // Queued handshakes are kept.
    server_->messages_.clear();
}

void FakeDeployment::keep_no_records() {
    std::lock_guard lock(server_->mutex_);
    // Queued records are dropped too; the handshake and open-connection counts are still kept.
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

void FakeDeployment::wait_until_open_connections_are(std::size_t count) {
    std::unique_lock lock(server_->mutex_);
    // Waits for the count to equal count exactly, rechecked on each change.
    server_->wait(
        lock, [&] { return server_->open_connection_count_ == count; }, "change of the open connections");
}

void FakeDeployment::send(const json& message) {
    // Each send goes to the newest connection and throws if none was accepted yet.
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

void FakeDeployment::push_transition(std::vector<json> modifications, std::optional<std::uint64_t> timestamp) {
    server_->on_server([&] {
        // The modifications become ModificationText on the server thread, and the clock moves as
        // in Server::push_transition.
        server_->push_transition(server_->newest(), {modifications.begin(), modifications.end()}, timestamp);
    });
}

std::uint64_t FakeDeployment::respond_to_mutation(std::uint32_t request_id, json result, std::uint64_t ahead) {
    // Returns the timestamp the reply carries.
    return server_->on_server(
        [&] { return server_->respond(server_->newest(), request_id, std::move(result), true, ahead); });
}

void FakeDeployment::set_query_value(const std::string& udf_path, json value) {
    server_->on_server([&] { server_->set_query_value(udf_path, std::move(value)); });
}

void FakeDeployment::send_heartbeats(std::chrono::milliseconds interval) {
    server_->on_server([&] { server_->send_heartbeats(interval); });
}

void FakeDeployment::fail_query(const std::string& udf_path, const std::string& message) {
    server_->on_server([&] { server_->fail_query(udf_path, message); });
}

// These build the same protocol texts Server sends, for tests composing their own messages.
std::string FakeDeployment::timestamp(std::uint64_t nanoseconds) {
    return deployment::timestamp_text(nanoseconds);
}

json FakeDeployment::query_updated(std::uint32_t query_id, json value) {
    return deployment::query_updated(query_id, std::move(value));
}

json FakeDeployment::query_failed(std::uint32_t query_id, std::string message, std::optional<json> error_data) {
    return deployment::query_failed(query_id, std::move(message), std::move(error_data));
}

}  // namespace tidewell::test
