#include "deployment/WebSocketSession.h"

namespace tidewell::deployment {

void DeploymentSession::serve(boost::asio::ip::tcp::socket socket, Host& host, std::shared_ptr<void> host_owner) {
    websocket_session::serve_as<PlainTransport>(host, std::move(host_owner), std::move(socket));
}

}  // namespace tidewell::deployment
