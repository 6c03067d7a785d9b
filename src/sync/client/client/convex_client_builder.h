#pragma once

#include "platform/async/Channel.h"
#include "sync/client/client/core_convex_client.h"
#include "sync/client/sync/connection_environment.h"
#include "sync/client/sync/web_socket_manager.h"
#include "sync/client/sync_error.h"

#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

#include <expected>
#include <optional>
#include <string>

namespace tidewell::sync {

// Makes a client from a deployment URL: derives the sync endpoint, starts the
// connection and the client worker, and returns the first handle.
class ConvexClientBuilder final {
public:
    explicit ConvexClientBuilder(std::string deployment_url) : deployment_url_(std::move(deployment_url)) {}

    ConvexClientBuilder& with_client_id(std::string client_id);
    ConvexClientBuilder& with_on_state_change(platform::ChannelSender<WebSocketState> states);
    // Virtual time, chosen randomness or a test authority; tests only.
    ConvexClientBuilder& with_environment(ConnectionEnvironment environment);

    // Starts the client on the calling task's executor.
    boost::asio::awaitable<std::expected<CoreConvexClient, SyncError>> build() &&;

private:
    std::string deployment_url_;
    std::optional<std::string> client_id_;
    std::optional<platform::ChannelSender<WebSocketState>> states_;
    ConnectionEnvironment environment_;
};

// The sync endpoint of a deployment: http becomes ws and https wss (ws and
// wss stay), and the path "/api/sync"; host, port, query and the rest stay.
std::expected<boost::urls::url, SyncError> deployment_to_ws_url(boost::urls::url deployment_url);

}  // namespace tidewell::sync
