/*
 * Fronts a connection task. `open` starts the worker on the caller's executor, linked by an
 * unbounded request channel, and the manager keeps that channel's sending end and the task handle.
 * Sends and reconnect commands travel to the worker as ConnectionRequests. The worker completes a
 * send's one-shot once the frame is written. `deprecation_message` turns handshake headers into a
 * notice that the worker logs.
 */
#include "sync/client/sync/web_socket_manager.h"

#include "sync/client/sync/web_socket_worker.h"
#include "sync/protocol/DeprecationHeaders.h"

#include <boost/asio/this_coro.hpp>

#include <algorithm>

namespace tidewell::sync {

boost::asio::awaitable<std::expected<WebSocketManager, SyncError>> WebSocketManager::open(
    std::string ws_url, platform::ChannelSender<ProtocolEvent> protocol_events,
    std::optional<platform::ChannelSender<WebSocketState>> states, std::string_view client_id,
    ConnectionEnvironment environment) {
    auto executor = co_await boost::asio::this_coro::executor;
    // The sending end (`first`) stays with the manager and the receiving end goes to the worker,
    // so both the queue and the task end when the manager is released.
    auto requests = platform::makeUnboundedChannel<ConnectionRequest>(executor);
    auto worker = platform::spawnTask(
        executor, run_web_socket_worker(std::move(ws_url), std::move(protocol_events), std::move(states),
                                        std::move(requests.second), std::string(client_id), std::move(environment)));
    co_return WebSocketManager(std::move(requests.first), std::move(worker));
}

std::expected<platform::OneShotReceiver<ConnectionRequest::Written>, SyncError> WebSocketManager::start_send(
    const boost::asio::any_io_executor& executor, ClientMessage message) {
    auto [written, completion] = platform::makeOneShot<ConnectionRequest::Written>(executor);
    // The channel is unbounded, so this never waits; refusal means the worker's receiving end no
    // longer takes requests.
    if (!requests_.trySend(ConnectionRequest{ConnectionRequest::Send{std::move(message), std::move(written)}})) {
        return std::unexpected(SyncError("the connection task is gone"));
    }
    return std::move(completion);
}

boost::asio::awaitable<std::expected<void, SyncError>> WebSocketManager::send(ClientMessage message) {
    auto completion = start_send(co_await boost::asio::this_coro::executor, std::move(message));
    if (!completion) co_return std::unexpected(std::move(completion.error()));
    // Ends without a value when the worker released the sender uncompleted, for example when its
    // connection broke while the message waited in the queue.
    if (!co_await completion->receive()) {
        co_return std::unexpected(SyncError("the connection dropped the message before writing it"));
    }
    co_return std::expected<void, SyncError>();
}

boost::asio::awaitable<void> WebSocketManager::reconnect(ReconnectCommand command) {
    requests_.trySend(ConnectionRequest{ConnectionRequest::Reconnect{std::move(command)}});
    co_return;
}

std::optional<std::string> deprecation_message(const HandshakeHeaders& headers) {
    const auto state = headers.find(std::string(DEPRECATION_STATE_HEADER_NAME));
    const auto message = headers.find(std::string(DEPRECATION_MSG_HEADER_NAME));
    if (state == headers.end() || message == headers.end()) return std::nullopt;
    const auto visible = [](const std::string& value) {
        return std::ranges::all_of(value, [](char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; });
    };
    // Either signedness of char rejects bytes from 0x80 up: negative values fail the lower bound,
    // others the upper.
    if (!visible(state->second) || !visible(message->second)) return std::nullopt;
    // For example, state "soon" and message "upgrade" give "soon: upgrade".
    return state->second + ": " + message->second;
}

}  // namespace tidewell::sync
