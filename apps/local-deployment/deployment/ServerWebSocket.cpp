/*
 * Implements the server side of one WebSocket connection as coroutines over Beast; through
 * `useTuple`, each returns the operation's error code rather than throwing. A connection goes
 * through `handshake_tls` and `read_request`, then either `refuse` or `accept`, and after that
 * `read`, `write`, `ping` and `close`. `expire_when_idle` and `limit_message_size` set stream
 * options that later operations obey. Both transports are instantiated explicitly at the end.
 */
#include "deployment/ServerWebSocket.h"

#include "platform/async/UseTuple.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <type_traits>

namespace tidewell::deployment {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using platform::useTuple;

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::handshake_tls() {
    // Only the TLS instantiation compiles the TLS handshake call; a plain transport returns an
    // empty error code, that is, success.
    if constexpr (std::is_same_v<Transport, TlsTransport>) {
        auto [error] = co_await stream_.next_layer().async_handshake(asio::ssl::stream_base::server, useTuple);
        co_return error;
    } else {
        co_return Error{};
    }
}

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::read_request(
    beast::flat_buffer& buffer, Request& request) {
    // The request is read from the layer below the WebSocket stream, because no WebSocket is open
    // until the request is accepted.
    auto [error, size] = co_await http::async_read(stream_.next_layer(), buffer, request, useTuple);
    co_return error;
}

template <typename Transport>
asio::awaitable<void> ServerWebSocket<Transport>::refuse(Response response) {
    // `keep_alive(false)` marks the response as closing the connection, and `prepare_payload` sets
    // its length from the body. The write's result is not looked at, since the connection is
    // dropped either way.
    response.keep_alive(false);
    response.prepare_payload();
    co_await http::async_write(stream_.next_layer(), response, useTuple);
    drop();
}

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::accept(const Request& request,
                                                                                               Decorator decorate) {
    // The decorator is set as a stream option before accepting, so that it reaches the response
    // the accept writes.
    if (decorate) stream_.set_option(websocket::stream_base::decorator(std::move(decorate)));
    auto [error] = co_await stream_.async_accept(request, useTuple);
    co_return error;
}

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::read(
    beast::flat_buffer& message) {
    auto [error, size] = co_await stream_.async_read(message, useTuple);
    co_return error;
}

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::write(
    std::vector<std::string_view> payload, bool text) {
    // Each buffer points at its piece's bytes, so the texts that the views refer to must outlive
    // the whole write.
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(payload.size());
    for (const std::string_view piece : payload) buffers.push_back(asio::buffer(piece));
    // The text flag is set per message, before its write, so each message goes out as text or
    // binary frames as asked.
    stream_.text(text);
    auto [error, size] = co_await stream_.async_write(buffers, useTuple);
    co_return error;
}

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::ping() {
    auto [error] = co_await stream_.async_ping({}, useTuple);
    co_return error;
}

template <typename Transport>
asio::awaitable<typename ServerWebSocket<Transport>::Error> ServerWebSocket<Transport>::close(
    const websocket::close_reason& reason) {
    auto [error] = co_await stream_.async_close(reason, useTuple);
    co_return error;
}

template <typename Transport>
void ServerWebSocket<Transport>::drop() {
    // Closes the TCP socket beneath any TLS layer, with no TLS shutdown and no close frame.
    beast::get_lowest_layer(stream_).close();
}

template <typename Transport>
void ServerWebSocket<Transport>::expire_when_idle(std::chrono::milliseconds idle) {
    // The opening handshake is over by now: the handshake timeout bounds the closing one.
    stream_.set_option(
        websocket::stream_base::timeout{.handshake_timeout = idle, .idle_timeout = idle, .keep_alive_pings = true});
}

template <typename Transport>
void ServerWebSocket<Transport>::limit_message_size(std::size_t bytes) {
    stream_.read_message_max(bytes);
}

template class ServerWebSocket<PlainTransport>;
template class ServerWebSocket<TlsTransport>;

}  // namespace tidewell::deployment
