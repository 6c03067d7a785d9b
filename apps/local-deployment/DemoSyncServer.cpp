#include "DemoSyncServer.h"

#include "MutationAnswerOrder.h"
#include "deployment/DeploymentSession.h"
#include "deployment/MessageRefusal.h"
#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"
#include "deployment/TransitionText.h"
#include "platform/foundation/TerminalText.h"
#include "platform/net/LocalListener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tidewell::localdeployment {

namespace asio = boost::asio;
using asio::ip::tcp;
using deployment::DeploymentSession;
using deployment::ModificationText;
using deployment::Refusal;
using deployment::ValueText;
using deployment::WrittenValues;
using nlohmann::json;

namespace {

struct Connection {
    std::shared_ptr<DeploymentSession> session;
    // Its place and deadline with the listener.
    platform::ListenerPeer peer;
    deployment::SyncConnectionState state;
    // Whose records it reads: "" until a token names a user.
    std::string user;
    bool tokenRefused = false;
    // Past its authentication deadline: it showed a valid token, or asked
    // for a public query and for nothing else that needs a sign-in.
    bool mayStay = false;
    // Without a sign-in, it asked for what needs one: it has the
    // authentication deadline until it signs in.
    bool awaitsSignIn = false;
    // As sent, with their places among the answers, to be run at the sign-in.
    std::vector<std::pair<std::uint64_t, std::string>> waitingMutations;
    std::size_t waitingBytes = 0;
    // Of the mutations run and not yet answered, as sent.
    std::size_t runningBytes = 0;
    MutationAnswerOrder answers;
    // Closed for breaking a rule: it is sent nothing more and runs nothing more.
    bool ending = false;
};

}  // namespace

class DemoSyncServer::Server final : public DeploymentSession::Host, public std::enable_shared_from_this<Server> {
public:
    Server(platform::Clock& clock, Backend backend, Limits limits)
        : clock_(clock),
          backend_(std::move(backend)),
          limits_(limits) {}

    void listen(asio::io_context& io, std::uint16_t port, platform::MonotonicClock& deadlines) {
        // A connection without a sign-in has the handshake deadline, then from
        // its upgrade the authentication deadline, unless it asks for a public
        // query (and stays among the signed-out) or signs in (and leaves them).
        listener =
            platform::TcpListener::open(io.get_executor(), {asio::ip::address_v4::loopback(), port}, deadlines, logger_,
                                        {.name = "the demo's sync server",
                                         .limits = {.unproven = limits_.maximumSignedOut,
                                                    .proven = limits_.maximumSignedIn,
                                                    .proveWithin = limits_.handshakeDeadline},
                                         .reuseAddress = true},
                                        [weak = weak_from_this()](tcp::socket socket, platform::ListenerPeer peer) {
                                            return serve(weak, std::move(socket), peer);
                                        });
        port_ = listener->localEndpoint().port();
        // The clock's timers are set on the server's thread, which may not be the caller's.
        asio::post(io, [server = shared_from_this()] { server->sendHeartbeats(); });
    }

    void serveWithoutListening() { sendHeartbeats(); }

    std::uint16_t port() const { return port_; }

    // Sessions under way hold the server until they end, but reach the
    // backend no more: its records may be gone.
    void stop() {
        stopped_ = true;
        listener.reset();
        heartbeat_.cancel();
        for (const auto& [session, connection] : connections_) connection->session->drop();
        connections_.clear();
    }

    void publish(const std::string& user, std::map<std::string, std::string> texts) {
        WrittenValues& written = written_[user];
        for (const auto& [path, text] : texts) written.forget(path);
        for (const auto& [session, connection] : connections_) {
            if (connection->user.empty() || connection->user != user) continue;
            std::vector<ModificationText> modifications;
            for (const auto& [queryId, path] : connection->state.queries()) {
                const auto text = texts.find(path);
                if (text == texts.end()) continue;
                // Kept among the written values only when a connection holds it.
                modifications.push_back(ModificationText::query_updated(
                    queryId, written.text_of(path, [&] { return std::move(text->second); })));
            }
            if (!modifications.empty()) pushTransition(*connection, std::move(modifications));
        }
    }

private:
    static asio::awaitable<void> serve(std::weak_ptr<Server> weak, tcp::socket socket, platform::ListenerPeer peer) {
        const auto server = weak.lock();
        if (!server) co_return;
        boost::system::error_code ignored;  // a client gone already fails at its handshake
        socket.set_option(tcp::no_delay(true), ignored);
        co_await DeploymentSession::serve_until_closed(std::move(socket), *server, server, peer);
    }

    void sendHeartbeats() {
        // A client takes a server that says nothing for 30 seconds for gone.
        heartbeat_ = clock_.schedule(limits_.heartbeatInterval, [weak = weak_from_this()] {
            const auto server = weak.lock();
            if (!server) return;
            for (const auto& [session, connection] : server->connections_)
                server->send(*connection, json{{"type", "Ping"}});
            server->sendHeartbeats();
        });
    }

    // --- DeploymentSession::Host
    std::optional<std::pair<unsigned, std::string>> take_refusal() override { return std::nullopt; }
    void record_handshake(deployment::Handshake) override {}
    const std::map<std::string, std::string>& handshake_headers() const override { return noHeaders_; }
    std::optional<std::chrono::milliseconds> idle_deadline() const override { return limits_.idleDeadline; }
    std::optional<std::size_t> message_size_limit() const override { return limits_.maximumMessageBytes; }
    std::optional<unsigned> screen(const deployment::Handshake& handshake) override {
        // The app's client sends no Origin; a browser page always does. A
        // rebinding site's page names its own host.
        const auto host = handshake.headers.find("host");
        if (handshake.headers.contains("origin") || host == handshake.headers.end() ||
            host->second != "127.0.0.1:" + std::to_string(port_))
            return 403;
        return std::nullopt;
    }
    void accepting(std::shared_ptr<DeploymentSession> session, platform::ListenerPeer peer) override {
        if (stopped_) return session->drop();
        auto connection = std::make_shared<Connection>();
        connection->session = std::move(session);
        connection->peer = peer;
        connection->peer.expireAfter(limits_.authenticationDeadline);
        connections_[connection->session.get()] = std::move(connection);
    }
    void count_open_connection(const DeploymentSession&, int) override {}
    void ended(const DeploymentSession& session) override { connections_.erase(&session); }
    Refusal on_client_message(const DeploymentSession& session, const std::string& text) override {
        const auto found = connections_.find(&session);
        if (found == connections_.end()) return deployment::try_again_later("the server is stopping");
        Connection& connection = *found->second;
        const json message = json::parse(text, nullptr, false);
        return deployment::refusal_of(message, [&]() -> Refusal {
            if (auto refusal = handle(connection, message, text)) return refusal;
            if (connection.waitingMutations.size() > limits_.maximumWaitingMutations)
                return deployment::policy_violation("more mutations waiting for a sign-in than allowed");
            if (heldBytes(connection) > boundOf(connection)) return deployment::policy_violation(heldTooMuch);
            return std::nullopt;
        });
    }

    // `text` is the message as sent.
    Refusal handle(Connection& connection, const json& message, const std::string& text) {
        const std::string& type = message.at("type").get_ref<const std::string&>();
        if (type == "ModifyQuerySet") {
            auto modifications = connection.state.change_query_set(
                message, limits_.maximumQueries,
                [&](std::uint32_t queryId, const std::string& path) { return answer(connection, queryId, path); });
            pushTransition(connection, std::move(modifications));
        } else if (type == "Authenticate") {
            return authenticate(connection, message);
        } else if (type == "Mutation") {
            // Checked now, so that a malformed one is not found only at the sign-in.
            const auto requestId = deployment::whole_number_member(message, "requestId");
            const std::string& path = message.at("udfPath").get_ref<const std::string&>();
            message.at("args");
            if (path.size() > deployment::maximum_function_path_bytes ||
                !backend_.mutations.contains(deployment::function_path(path))) {
                answerMutation(connection, connection.answers.takePlace(),
                               deployment::mutation_failed(requestId, deployment::unknown_function(path)));
            } else if (connection.user.empty() && !connection.tokenRefused) {
                awaitSignIn(connection);
                connection.waitingMutations.emplace_back(connection.answers.takePlace(), text);
                connection.waitingBytes += text.size();
            } else {
                runMutation(connection, connection.answers.takePlace(), message, text.size());
            }
        } else if (type == "Action") {
            // The demo has no actions of its own: each answers null.
            message.at("udfPath").get_ref<const std::string&>();
            message.at("args");
            send(connection, deployment::function_succeeded(deployment::whole_number_member(message, "requestId"),
                                                            nullptr, std::nullopt));
        } else if (type != "Connect" && type != "Event") {
            return deployment::protocol_error("unknown message type");
        }
        return std::nullopt;
    }

    // Answers a query just added (by function path), and says whether it is kept.
    deployment::SyncConnectionState::Answer answer(Connection& connection, std::uint32_t queryId,
                                                   const std::string& path) {
        if (path.size() > deployment::maximum_function_path_bytes || !backend_.queries.contains(path))
            return {ModificationText(deployment::query_failed(queryId, deployment::unknown_function(path))), false};
        if (backend_.publicQueries.contains(path)) {
            // Asking for what anyone may read is what the app's signed-out
            // connection is for.
            if (!connection.mayStay && !connection.awaitsSignIn) {
                connection.mayStay = true;
                connection.peer.keepWithoutDeadline();
            }
            return {ModificationText::query_updated(queryId, valueOf("", path))};
        }
        if (connection.user.empty()) {
            awaitSignIn(connection);
            return {};
        }
        return {ModificationText::query_updated(queryId, valueOf(connection.user, path))};
    }

    // Written once for every connection that reads it, until it changes. A
    // public query's value is the same for every user, and a connection reads
    // one user's records.
    ValueText valueOf(const std::string& user, const std::string& path) {
        return written_[user].text_of(path, [&] {
            try {
                return backend_.queryText(user, path);
            } catch (const std::exception& failure) {
                logFault("answer", path, failure);
                throw deployment::ServerFault("the server could not answer a query");
            }
        });
    }

    // The backend reads records of its own: what it throws is no fault of the client's.
    void logFault(std::string_view doing, const std::string& path, const std::exception& failure) const {
        logger_.error("Could not {} {}: {}", platform::Public{doing},
                      platform::Public{platform::quotedForTerminal(path)},
                      platform::Public{platform::quotedForTerminal(failure.what())});
    }

    // Without a sign-in, a connection that holds what needs one is kept only
    // for the sign-in to come: a connection kept without a deadline gets it
    // back, and one that has it keeps it.
    void awaitSignIn(Connection& connection) {
        if (std::exchange(connection.awaitsSignIn, true)) return;
        if (std::exchange(connection.mayStay, false)) connection.peer.expireAfter(limits_.authenticationDeadline);
    }

    Refusal authenticate(Connection& connection, const json& message) {
        const bool hasToken = message.value("tokenType", "") == "User" && message.contains("value");
        connection.user = backend_.userOfToken(hasToken ? message.at("value").get<std::string>() : "");
        if (hasToken && connection.user.empty()) {
            connection.tokenRefused = true;
            send(connection, deployment::auth_error(deployment::whole_number_member(message, "baseVersion"),
                                                    "The token is not valid"));
            runWaitingMutations(connection);
            return std::nullopt;
        }
        connection.state.authenticate(message);
        std::vector<ModificationText> modifications;
        if (!connection.user.empty()) {
            // A signed-in connection leaves the places of the signed-out.
            if (!connection.peer.prove())
                return deployment::try_again_later("no place for another signed-in connection");
            connection.mayStay = true;
            for (const auto& [queryId, path] : connection.state.queries())
                modifications.push_back(ModificationText::query_updated(queryId, valueOf(connection.user, path)));
        }
        pushTransition(connection, std::move(modifications));
        if (!connection.user.empty()) runWaitingMutations(connection);
        return std::nullopt;
    }

    void runWaitingMutations(Connection& connection) {
        connection.waitingBytes = 0;
        for (const auto& [place, waiting] : std::exchange(connection.waitingMutations, {})) {
            if (connection.ending) return;
            runMutation(connection, place, json::parse(waiting), waiting.size());
        }
    }

    // `textBytes` is the message's length as sent; `place` its answer's.
    void runMutation(Connection& connection, std::uint64_t place, const json& message, std::size_t textBytes) {
        const auto requestId = deployment::whole_number_member(message, "requestId");
        const std::string& path = message.at("udfPath").get_ref<const std::string&>();
        if (connection.user.empty())
            return answerMutation(connection, place, deployment::mutation_failed(requestId, "Not signed in"));
        // Held until it is answered: a peer that sends faster than the
        // account is written keeps its mutations here meanwhile.
        connection.runningBytes += textBytes;
        // The wire form carries the one argument object in an array.
        const json& args = message.at("args");
        auto answered = [weak = weak_from_this(), user = connection.user,
                         asker = std::weak_ptr(connections_.at(connection.session.get())), place, requestId,
                         textBytes](Backend::MutationOutcome changed) {
            const auto server = weak.lock();
            if (!server || server->stopped_) return;
            // Published before the answer, so that the mutation's effect is
            // in the values by the time its client takes it as done; also
            // when its own connection has gone.
            if (changed) server->publish(user, std::move(*changed));
            const std::shared_ptr<Connection> held = asker.lock();
            if (!held) return;
            held->runningBytes -= textBytes;
            if (!changed)
                return server->answerMutation(*held, place,
                                              deployment::mutation_failed(requestId, std::move(changed.error())));
            held->answers.answer(place, [server = server.get(), to = held.get(), requestId] {
                server->send(*to, deployment::function_succeeded(requestId, nullptr, ++server->timestamp_));
                server->pushTransition(*to, {});
            });
        };
        try {
            backend_.runMutation(connection.user, deployment::function_path(path),
                                 args.is_array() && args.size() == 1 ? args[0] : args, answered);
        } catch (const std::exception& failure) {
            logFault("run", path, failure);
            answered(std::unexpected(std::string(deployment::mutation_fault_message)));
        }
    }

    void answerMutation(Connection& connection, std::uint64_t place, json answer) {
        connection.answers.answer(place, [this, &connection, answer = std::move(answer)] { send(connection, answer); });
    }

    // Measured before it is sent, and sent as its pieces: each value's text
    // is held once, however many identifiers and connections it answers, and
    // counts toward the bound of each connection that holds it.
    void pushTransition(Connection& connection, std::vector<ModificationText> modifications) {
        const deployment::TransitionText transition =
            connection.state.transition(std::move(modifications), ++timestamp_);
        if (mayHoldMore(connection, transition.size())) connection.session->enqueue(transition.pieced());
    }

    void send(Connection& connection, const json& message) {
        std::string text = message.dump();
        if (mayHoldMore(connection, text.size())) connection.session->enqueue(DeploymentSession::Text{std::move(text)});
    }

    // Whether the connection may be sent `bytes` more; one that may not, a
    // peer that does not read what it is sent or asks for too large an
    // answer, is closed instead.
    bool mayHoldMore(Connection& connection, std::size_t bytes) {
        if (connection.ending) return false;
        if (heldBytes(connection) + bytes <= boundOf(connection)) return true;
        connection.ending = true;
        connection.session->end_with(deployment::policy_violation(heldTooMuch));
        return false;
    }

    std::size_t heldBytes(const Connection& connection) const {
        return connection.state.held_bytes() + connection.waitingBytes + connection.runningBytes +
               connection.session->queued_bytes();
    }

    std::size_t boundOf(const Connection& connection) const {
        return connection.user.empty() ? limits_.maximumHeldBytesSignedOut : limits_.maximumHeldBytes;
    }

    static constexpr auto heldTooMuch = "more than this connection may hold";

    std::uint16_t port_ = 0;
    platform::Clock& clock_;
    Backend backend_;
    Limits limits_;
    platform::Logger logger_{std::string(platform::tidewellLogSubsystem), "DemoSyncServer"};
    std::unique_ptr<platform::TcpListener> listener;
    const std::map<std::string, std::string> noHeaders_;
    // One server clock for every connection, as a deployment has.
    std::uint64_t timestamp_ = 1'700'000'000'000'000'000;
    std::map<const DeploymentSession*, std::shared_ptr<Connection>> connections_;
    // The values last written of each user's records ("" for the public
    // queries), as every change to them is published here.
    std::map<std::string, WrittenValues, std::less<>> written_;
    platform::Cancellable heartbeat_;
    bool stopped_ = false;
};

std::unique_ptr<DemoSyncServer> DemoSyncServer::start(asio::io_context& io, platform::Clock& clock, std::uint16_t port,
                                                      Backend backend, Limits limits,
                                                      platform::MonotonicClock& deadlines) {
    auto server = std::make_shared<Server>(clock, std::move(backend), limits);
    server->listen(io, port, deadlines);
    return std::unique_ptr<DemoSyncServer>(new DemoSyncServer(std::move(server)));
}

std::unique_ptr<DemoSyncServer> DemoSyncServer::serveWithoutListening(platform::Clock& clock, Backend backend) {
    auto server = std::make_shared<Server>(clock, std::move(backend), Limits{});
    server->serveWithoutListening();
    return std::unique_ptr<DemoSyncServer>(new DemoSyncServer(std::move(server)));
}

void DemoSyncServer::accept(std::shared_ptr<DeploymentSession> session, platform::ListenerPeer peer) {
    static_cast<DeploymentSession::Host&>(*server_).accepting(std::move(session), peer);
}

// As a session does with what its peer sends.
void DemoSyncServer::receive(DeploymentSession& session, const std::string& text) {
    if (auto refusal = static_cast<DeploymentSession::Host&>(*server_).on_client_message(session, text))
        session.end_with(std::move(*refusal));
}

void DemoSyncServer::end(const DeploymentSession& session) {
    static_cast<DeploymentSession::Host&>(*server_).ended(session);
}

DemoSyncServer::DemoSyncServer(std::shared_ptr<Server> server) : server_(std::move(server)) {}

DemoSyncServer::~DemoSyncServer() {
    server_->stop();
}

std::uint16_t DemoSyncServer::port() const {
    return server_->port();
}

std::string DemoSyncServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

void DemoSyncServer::publish(const std::string& user, std::map<std::string, std::string> texts) {
    server_->publish(user, std::move(texts));
}

}  // namespace tidewell::localdeployment
