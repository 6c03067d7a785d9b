/*
 * Serves one TLS connection by running the shared WebSocket session over the TLS transport, with
 * the given context.
 */
#include "deployment/WebSocketSession.h"

namespace tidewell::deployment {

void DeploymentSession::serve(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Host& host) {
    websocket_session::serve_as<TlsTransport>(host, nullptr, std::move(socket), tls);
}

}  // namespace tidewell::deployment
