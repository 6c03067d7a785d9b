/*
 * Serves WebSocket connections through `PlainTransport`. `serve` hands the socket off and returns
 * at once, while `serve_until_closed` builds a shared session and awaits its `run`, so the
 * caller's coroutine lasts exactly as long as the connection.
 */
#include "deployment/WebSocketSession.h"

namespace tidewell::deployment {

void DeploymentSession::serve(boost::asio::ip::tcp::socket socket, Host& host, std::shared_ptr<void> host_owner) {
    websocket_session::serve_as<PlainTransport>(host, std::move(host_owner), std::move(socket));
}

boost::asio::awaitable<void> DeploymentSession::serve_until_closed(boost::asio::ip::tcp::socket socket, Host& host,
                                                                   std::shared_ptr<void> host_owner,
                                                                   platform::ListenerPeer peer) {
    // The shared pointer lives in this coroutine frame until `run` completes, so the session
    // outlives its own run.
    const auto session = std::make_shared<websocket_session::WebSocketSession<PlainTransport>>(
        host, std::move(host_owner), peer, std::move(socket));
    co_await session->run();
}

}  // namespace tidewell::deployment
