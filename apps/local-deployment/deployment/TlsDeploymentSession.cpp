#include "deployment/WebSocketSession.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace tidewell::test {

void DeploymentSession::serve(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Host& host) {
    websocket_session::serve_as<boost::beast::ssl_stream<boost::beast::tcp_stream>>(host, std::move(socket), tls);
}

}  // namespace tidewell::test
