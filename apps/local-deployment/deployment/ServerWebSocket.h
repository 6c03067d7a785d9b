#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell::deployment {

using PlainTransport = boost::beast::tcp_stream;
using TlsTransport = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// The server's side of one WebSocket connection over a transport. Beast's
// operations are instantiated once per transport, in ServerWebSocket.cpp, for
// every server of the local deployment and the tests: they take minutes to
// compile wherever they are instantiated.
template <typename Transport>
class ServerWebSocket final {
public:
    using Error = boost::system::error_code;
    // An upgrade request has no body (Beast's own accept reads it so too): one
    // that comes with a body fails its read, and nothing of it is kept.
    using Request = boost::beast::http::request<boost::beast::http::empty_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;
    using Decorator = std::function<void(boost::beast::websocket::response_type&)>;

    // A TLS transport also takes the server's `boost::asio::ssl::context&`.
    template <typename... TransportArguments>
    explicit ServerWebSocket(boost::asio::ip::tcp::socket socket, TransportArguments&... arguments)
        : stream_(std::move(socket), arguments...) {
        // A server's frames are not masked, so a frame is written from where
        // its payload lies whatever its size: Beast's 4 KiB would make a
        // large answer thousands of writes, each a turn of the io thread,
        // while frames this size still let a ping or close in between.
        stream_.write_buffer_bytes(frameBytes);
    }

    static constexpr std::size_t frameBytes = 64 << 10;

    boost::asio::any_io_executor executor() { return stream_.get_executor(); }

    // The TLS handshake as its server; nothing to do on a plain transport.
    boost::asio::awaitable<Error> handshake_tls();
    boost::asio::awaitable<Error> read_request(boost::beast::flat_buffer& buffer, Request& request);
    // Answers the upgrade request with an HTTP response instead, then drops the connection.
    boost::asio::awaitable<void> refuse(Response response);
    // `decorate`, if any, adds to the response that accepts.
    boost::asio::awaitable<Error> accept(const Request& request, Decorator decorate);
    // One whole message; `got_text` then tells whether it came in text frames.
    boost::asio::awaitable<Error> read(boost::beast::flat_buffer& message);
    bool got_text() const { return stream_.got_text(); }
    // One message of `payload`'s pieces, in order, written where they lie.
    boost::asio::awaitable<Error> write(std::vector<std::string_view> payload, bool text);
    boost::asio::awaitable<Error> ping();
    boost::asio::awaitable<Error> close(const boost::beast::websocket::close_reason& reason);
    // Closes the socket without a closing handshake.
    void drop();
    // Drops the connection once the peer has sent nothing for `idle`, pinging
    // it when it has been quiet for half of that, or has not answered a close
    // frame within `idle`.
    void expire_when_idle(std::chrono::milliseconds idle);
    // A message longer than `bytes` fails its read once its frame header
    // tells, closing the connection with "message too big".
    void limit_message_size(std::size_t bytes);

private:
    boost::beast::websocket::stream<Transport> stream_;
};

extern template class ServerWebSocket<PlainTransport>;
extern template class ServerWebSocket<TlsTransport>;

}  // namespace tidewell::deployment
