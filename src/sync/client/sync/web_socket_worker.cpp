#include "sync/client/sync/web_socket_worker.h"

#include "platform/async/LastingDeadline.h"
#include "platform/async/Select.h"
#include "platform/async/Uuid.h"
#include "sync/client/sync/backoff.h"
#include "sync/client/sync/duration_text.h"
#include "sync/client/sync/tls_client_context.h"
#include "sync/protocol/Diagnostic.h"
#include "sync/protocol/Json.h"

#include <boost/asio/this_coro.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include "sync/client/convex_log.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace tidewell::sync {
namespace {

using namespace std::chrono_literals;

// A silence of exactly this long is still allowed; longer ends the connection.
constexpr auto silence_limit = 30s;
// How much sooner than needed the silence deadline may wake the connection: a
// server that talks often moves the deadline on without a timer set each time,
// and one that talks seldom still does not wake it for nothing.
constexpr auto deadline_slack = 1s;
// The first instant past a limit that started at `start`.
platform::MonotonicClock::TimePoint past_limit(platform::MonotonicClock::TimePoint start) {
    return start + silence_limit + platform::MonotonicClock::Duration(1);
}

// The URL as reason texts and logs show it. Reasons go to the server and logs
// to disk, so credentials written into the URL never appear in either.
std::string without_credentials(const std::string& url) {
    auto parsed = boost::urls::parse_uri_reference(url);
    if (!parsed || !parsed->has_userinfo()) return url;
    boost::urls::url shown(*parsed);
    shown.remove_userinfo();
    return std::string(shown.buffer());
}

// One open connection and when the server was last heard from. The
// connection waits until about the first instant its silence, or its frame on
// the way, could pass the limit, rather than checking on a period: an idle
// connection with a talking server wakes only for the server.
struct WebSocketInternal {
    std::unique_ptr<WebSocketConnection> socket;
    platform::MonotonicClock::TimePoint last_server_item;
    platform::LastingDeadline deadline;
};

class WebSocketWorker final {
public:
    WebSocketWorker(std::string ws_url, platform::ChannelSender<ProtocolEvent> protocol_events,
                    std::optional<platform::ChannelSender<WebSocketState>> states,
                    platform::ChannelReceiver<ConnectionRequest> requests, std::string client_id,
                    ConnectionEnvironment environment)
        : ws_url_(std::move(ws_url)),
          shown_url_(without_credentials(ws_url_)),
          protocol_events_(std::move(protocol_events)),
          states_(std::move(states)),
          requests_(std::move(requests)),
          client_id_(std::move(client_id)),
          clock_(*environment.clock),
          random_(std::move(environment.random)),
          tls_(tls_client_context(environment.extra_root_certificates_pem)) {}

    boost::asio::awaitable<void> run() {
        std::string last_close_reason = "InitialConnect";
        std::optional<Timestamp> max_observed_timestamp;
        try_send_state(WebSocketState::Connecting);
        for (;;) {
            auto ended = co_await work(std::exchange(last_close_reason, {}), max_observed_timestamp);
            try_send_state(WebSocketState::Connecting);
            if (ended) {
                ++connection_;
                convex_log().debug("Reconnecting websocket due to {}", ended->reason);
                last_close_reason = std::move(ended->reason);
                max_observed_timestamp = ended->max_observed_timestamp;
                continue;
            }
            ++failure_count_;
            last_close_reason = ended.error().message();
            const auto delay = backoff_.fail(random_);
            convex_log().error("Convex WebSocketWorker failed: {}. Backing off for {} and retrying.",
                               ended.error().full_description(), duration_text(delay));
            ProtocolEvent failure{ProtocolEvent::Failure{}, connection_};
            co_await protocol_events_.send(std::move(failure));
            convex_log().debug("Waiting for base client to acknowledge reconnect");
            auto acknowledgement = co_await wait_for_reconnect_command();
            // No manager can send anything any more: nothing is left to do.
            if (!acknowledgement) co_return;
            ++connection_;
            max_observed_timestamp = acknowledgement->max_observed_timestamp;
            convex_log().debug("Base client acknowledged reconnect. Sleeping {} and reconnecting",
                               duration_text(delay));
            co_await clock_.sleepFor(delay);
            convex_log().debug("Reconnecting");
        }
    }

private:
    std::string_view verb() const { return failure_count_ == 0 ? "connect" : "reconnect"; }

    void try_send_state(WebSocketState state) {
        if (states_) states_->trySend(state);
    }

    // Discards every message sent meanwhile: their callers learn it failed.
    boost::asio::awaitable<std::optional<ReconnectCommand>> wait_for_reconnect_command() {
        while (auto request = co_await requests_.receive()) {
            if (auto* reconnect = std::get_if<ConnectionRequest::Reconnect>(&request->content)) {
                co_return std::move(reconnect->command);
            }
        }
        co_return std::nullopt;
    }

    // One connection: ends with the reconnect command that closed it, or with
    // the error that broke it.
    boost::asio::awaitable<std::expected<ReconnectCommand, SyncError>> work(
        std::string last_close_reason, std::optional<Timestamp> max_observed_timestamp) {
        auto opened = co_await open_connection(std::move(last_close_reason), max_observed_timestamp);
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        WebSocketInternal& connection = *opened;
        convex_log().debug("completed websocket {} to {}", verb(), shown_url_);
        try_send_state(WebSocketState::Connected);

        auto& incoming = connection.socket->incoming();
        for (;;) {
            // One source per pass, in this fixed order.
            if (auto failure = check_silence(connection)) co_return std::unexpected(std::move(*failure));
            if (auto item = incoming.tryReceive()) {
                if (auto failure = co_await take_item(connection, std::move(*item)))
                    co_return std::unexpected(std::move(*failure));
                continue;
            }
            if (auto request = requests_.tryReceive()) {
                if (auto* reconnect = std::get_if<ConnectionRequest::Reconnect>(&request->content)) {
                    co_return std::move(reconnect->command);
                }
                auto& send = std::get<ConnectionRequest::Send>(request->content);
                if (auto failure = co_await send_request(connection, send))
                    co_return std::unexpected(std::move(*failure));
                continue;
            }
            // An ended stream or channel drops out of the wait by itself.
            connection.deadline.armBy(past_limit(connection.last_server_item));
            co_await platform::waitAny(connection.deadline, incoming, requests_);
        }
    }

    std::optional<SyncError> check_silence(const WebSocketInternal& connection) const {
        if (clock_.now() - connection.last_server_item > silence_limit) return SyncError("InactiveServer");
        return std::nullopt;
    }

    boost::asio::awaitable<std::optional<SyncError>> take_item(WebSocketInternal& connection, IncomingItem item) {
        connection.last_server_item = clock_.now();
        co_return co_await handle_item(std::move(item));
    }

    boost::asio::awaitable<std::optional<SyncError>> handle_item(IncomingItem item) {
        if (auto* text = std::get_if<IncomingText>(&item)) {
            auto json = parse_json_text(text->text);
            if (!json) co_return SyncError("JsonDeserializeError", json.error().message);
            auto message = ServerMessage::try_from(std::move(*json));
            if (!message) co_return SyncError(std::move(message.error().message));
            // A diagnostic costs a pass over the whole message, so none is built unless it is written.
            if (convex_log().should_log(spdlog::level::trace)) {
                convex_log().trace("received message {}", diagnostic_text(*message));
            }
            // Named, not a temporary: GCC 12 destroys a temporary argument of
            // an awaited coroutine while the callee's copy still shares it.
            ProtocolEvent event{std::move(*message), connection_};
            co_await protocol_events_.send(std::move(event));
            backoff_.reset();
            co_return std::nullopt;
        }
        if (std::holds_alternative<IncomingPing>(item)) {
            convex_log().trace("received Ping");
            co_return std::nullopt;
        }
        if (auto* close = std::get_if<IncomingClose>(&item)) {
            if (!close->body) co_return SyncError("CloseMessageWithoutFrame");
            convex_log().debug("Close frame {} ({})", close->body->reason, close->body->code);
            co_return SyncError(std::move(close->body->reason));
        }
        if (auto* other = std::get_if<IncomingOther>(&item)) {
            convex_log().debug("received unknown message {}", other->description);
            co_return std::nullopt;
        }
        co_return SyncError("WebsocketConnectionError", std::get<IncomingReadError>(item).message);
    }

    boost::asio::awaitable<std::optional<SyncError>> send_request(WebSocketInternal& connection,
                                                                  ConnectionRequest::Send& send) {
        if (convex_log().should_log(spdlog::level::debug)) {
            convex_log().debug("Sending {}", diagnostic_text(send.message));
        }
        auto json = send.message.to_json();
        if (!json) co_return SyncError("JsonSerializeError", json.error().message);
        auto text = to_compact_text(*json);
        if (!text) co_return SyncError("JsonSerializeError", text.error().message);
        if (auto failure = co_await send_message(connection, std::move(*text))) co_return failure;
        (void)std::move(send.written).send(ConnectionRequest::Written{});
        co_return std::nullopt;
    }

    // Writes one frame. The silence rule and server items are served while it
    // is on its way, so a server that stops reading still meets the rule; a
    // frame that is still not through after the silence limit ends the
    // connection even when the server talks on. Requests wait behind it.
    boost::asio::awaitable<std::optional<SyncError>> send_message(WebSocketInternal& connection, std::string text) {
        // Read before the write starts: the write runs on its own, and the
        // peer may already act on its bytes before the next line here runs.
        const auto started = clock_.now();
        auto outcome = connection.socket->start_write(std::move(text));
        auto& incoming = connection.socket->incoming();
        for (;;) {
            if (auto failure = check_silence(connection)) co_return failure;
            if (clock_.now() - started > silence_limit) {
                co_return SyncError("WebsocketClosedOnSend",
                                    "the frame was still not written after " + duration_text(silence_limit));
            }
            if (auto item = incoming.tryReceive()) {
                if (auto failure = co_await take_item(connection, std::move(*item))) co_return failure;
                continue;
            }
            if (auto written = outcome.tryReceive()) {
                if (!*written) co_return SyncError("WebsocketClosedOnSend", std::move(written->error()));
                co_return std::nullopt;
            } else if (written.error() == platform::TryReceiveError::ended) {
                co_return SyncError("WebsocketClosedOnSend", "the write was abandoned");
            }
            connection.deadline.armBy(std::min(past_limit(connection.last_server_item), past_limit(started)));
            co_await platform::waitAny(connection.deadline, incoming, outcome);
        }
    }

    // Opens a connection and writes its Connect message.
    boost::asio::awaitable<std::expected<WebSocketInternal, SyncError>> open_connection(
        std::string last_close_reason, std::optional<Timestamp> max_observed_timestamp) {
        convex_log().debug("trying to {} to {}", verb(), shown_url_);
        auto socket = co_await WebSocketConnection::connect(ws_url_, client_id_, tls_, clock_);
        if (!socket) co_return std::unexpected(connect_error(socket.error()));
        if (auto notice = deprecation_message((*socket)->handshake_headers())) convex_log().warn("{}", *notice);
        const auto executor = co_await boost::asio::this_coro::executor;
        WebSocketInternal connection{std::move(*socket), clock_.now(),
                                     platform::LastingDeadline(clock_, executor, deadline_slack)};

        const ClientMessage connect{ClientMessage::Connect{
            .session_id = SessionId{platform::Uuid::random()},
            .connection_count = failure_count_,
            .last_close_reason = std::move(last_close_reason),
            .max_observed_timestamp = max_observed_timestamp,
            .client_ts = 0,
        }};
        auto json = connect.to_json();
        if (!json) co_return std::unexpected(SyncError("JSONSerializationErrorOnConnect", json.error().message));
        auto text = to_compact_text(*json);
        if (!text) co_return std::unexpected(SyncError("JSONSerializationErrorOnConnect", text.error().message));
        if (auto failure = co_await send_message(connection, std::move(*text)))
            co_return std::unexpected(std::move(*failure));
        co_return connection;
    }

    SyncError connect_error(const ConnectFailure& failure) const {
        if (failure.kind != ConnectFailure::Kind::failed) return SyncError(failure.message);
        std::string message = "Connection to " + shown_url_ + " failed: " + failure.message;
        if (failure.refusal_body) message += ": " + *failure.refusal_body;
        return SyncError(std::move(message));
    }

    const std::string ws_url_;
    const std::string shown_url_;
    platform::ChannelSender<ProtocolEvent> protocol_events_;
    // Counts the ReconnectCommands taken; see ProtocolEvent::connection.
    std::uint64_t connection_ = 0;
    std::optional<platform::ChannelSender<WebSocketState>> states_;
    platform::ChannelReceiver<ConnectionRequest> requests_;
    const std::string client_id_;
    platform::MonotonicClock& clock_;
    std::function<std::uint32_t()> random_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
    Backoff backoff_{100ms, 15s};
    std::uint32_t failure_count_ = 0;  // connections that ended in an error; only grows
};

}  // namespace

boost::asio::awaitable<void> run_web_socket_worker(std::string ws_url,
                                                   platform::ChannelSender<ProtocolEvent> protocol_events,
                                                   std::optional<platform::ChannelSender<WebSocketState>> states,
                                                   platform::ChannelReceiver<ConnectionRequest> requests,
                                                   std::string client_id, ConnectionEnvironment environment) {
    WebSocketWorker worker(std::move(ws_url), std::move(protocol_events), std::move(states), std::move(requests),
                           std::move(client_id), std::move(environment));
    co_await worker.run();
}

}  // namespace tidewell::sync
