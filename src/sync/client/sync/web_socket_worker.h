#pragma once

#include "sync/client/sync/web_socket_manager.h"

namespace tidewell::sync {

// The body of the connection task: connects, sends Connect first, writes the
// client's messages, hands every server message on, watches for silence, and
// after a failure waits for the client worker's acknowledgement, backs off
// and connects again. Runs until aborted.
boost::asio::awaitable<void> run_web_socket_worker(std::string ws_url,
                                                   platform::ChannelSender<ProtocolEvent> protocol_events,
                                                   std::optional<platform::ChannelSender<WebSocketState>> states,
                                                   platform::ChannelReceiver<ConnectionRequest> requests,
                                                   std::string client_id, ConnectionEnvironment environment);

}  // namespace tidewell::sync
