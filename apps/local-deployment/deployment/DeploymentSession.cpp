#include "deployment/WebSocketSession.h"

namespace tidewell::test {

void DeploymentSession::serve(boost::asio::ip::tcp::socket socket, Host& host) {
    websocket_session::serve_as<PlainTransport>(host, std::move(socket));
}

}  // namespace tidewell::test
