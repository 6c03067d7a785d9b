#pragma once

#include "platform/async/Channel.h"
#include "platform/async/OneShot.h"
#include "platform/async/TaskHandle.h"
#include "sync/client/sync/connection_environment.h"
#include "sync/client/sync/web_socket_connection.h"
#include "sync/client/sync_error.h"
#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/ServerMessage.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell::sync {

enum class WebSocketState { Connected = 0, Connecting = 1 };

// Orders the connection to start over, carrying what the next Connect says.
struct ReconnectCommand {
    std::string reason;
    std::optional<Timestamp> max_observed_timestamp;
};

// What the connection hands the client worker.
struct ProtocolEvent {
    // The connection ended with an error; it waits for a ReconnectCommand.
    struct Failure {};
    std::variant<sync::ServerMessage, Failure> content;
    // The connection it came from: 0 for the first, one more after each
    // ReconnectCommand. An event read before the command was taken may still
    // be handed over after it, and belongs to a connection already left.
    std::uint64_t connection = 0;
};

struct ConnectionRequest {
    struct Written {};
    struct Send {
        ClientMessage message;
        // Completed once the message went out as one frame; released
        // uncompleted when the worker dropped it.
        platform::OneShotSender<Written> written;
    };
    struct Reconnect {
        ReconnectCommand command;
    };
    std::variant<Send, Reconnect> content;
};

// Keeps one WebSocket to a deployment's sync endpoint alive through a task of
// its own. Releasing the manager aborts that task and drops the socket.
class WebSocketManager final {
public:
    // Starts the connection task on the calling task's executor; nothing waits
    // for the first connection. The result admits an error, but none occurs.
    static boost::asio::awaitable<std::expected<WebSocketManager, SyncError>> open(
        std::string ws_url, platform::ChannelSender<ProtocolEvent> protocol_events,
        std::optional<platform::ChannelSender<WebSocketState>> states, std::string_view client_id,
        ConnectionEnvironment environment = {});

    // Succeeds once the message was written; fails when the task is gone or
    // dropped the message with its connection.
    boost::asio::awaitable<std::expected<void, SyncError>> send(ClientMessage message);

    // The first half of `send`, for a caller that waits on other things too:
    // queues the message and returns its completion signal, which yields once
    // the message was written and ends without a value when it was dropped.
    std::expected<platform::OneShotReceiver<ConnectionRequest::Written>, SyncError> start_send(
        const boost::asio::any_io_executor& executor, ClientMessage message);

    // Never waits; a command to a task that is gone is dropped.
    boost::asio::awaitable<void> reconnect(ReconnectCommand command);

private:
    WebSocketManager(platform::ChannelSender<ConnectionRequest> requests, platform::TaskHandle<void> worker)
        : requests_(std::move(requests)),
          worker_(std::move(worker)) {}

    platform::ChannelSender<ConnectionRequest> requests_;
    platform::TaskHandle<void> worker_;  // released first: aborts the task
};

// The deprecation notice of a handshake response: "state: message", when both
// headers are present as visible ASCII.
std::optional<std::string> deprecation_message(const HandshakeHeaders& headers);

}  // namespace tidewell::sync
