#pragma once

// Included only by the two translation units that instantiate it, one per
// transport, so that they compile in parallel.

#include "deployment/DeploymentSession.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <deque>
#include <type_traits>

namespace tidewell::test::websocket_session {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

inline constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

template <typename Stream>
class WebSocketSession final : public DeploymentSession, public std::enable_shared_from_this<WebSocketSession<Stream>> {
public:
    template <typename... StreamArguments>
    explicit WebSocketSession(Host& host, StreamArguments&&... arguments)
        : host_(host),
          socket_(std::forward<StreamArguments>(arguments)...),
          wake_(socket_.get_executor()) {
        wake_.expires_at(asio::steady_timer::time_point::max());
    }

    void enqueue(Outbound outbound) override {
        outbound_.push_back(std::move(outbound));
        wake_.cancel();
    }

    asio::awaitable<void> run() {
        auto self = this->shared_from_this();
        if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
            auto [error] = co_await socket_.next_layer().async_handshake(asio::ssl::stream_base::server, use_tuple);
            if (error) co_return;  // a client that refused our certificate
        }
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        if (auto [error, size] = co_await http::async_read(socket_.next_layer(), buffer, request, use_tuple); error) {
            co_return;
        }
        FakeDeployment::Handshake handshake{std::string(request.target()), {}};
        for (const auto& field : request) {
            std::string name(field.name_string());
            std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
            handshake.headers[name] = std::string(field.value());
        }
        if (auto refusal = host_.take_refusal()) {
            host_.record_handshake(std::move(handshake));
            http::response<http::string_body> response{static_cast<http::status>(refusal->first), request.version()};
            response.body() = refusal->second;
            response.keep_alive(false);
            response.prepare_payload();
            co_await http::async_write(socket_.next_layer(), response, use_tuple);
            beast::get_lowest_layer(socket_).close();
            co_return;
        }

        socket_.set_option(websocket::stream_base::decorator(
            [headers = host_.handshake_headers()](websocket::response_type& response) {
                for (const auto& [name, value] : headers) response.set(name, value);
            }));
        // Current before the test can learn of the handshake: whatever it
        // scripts next is meant for this connection. Scripted frames wait in
        // the queue until the handshake has been answered.
        host_.set_current(self);
        host_.record_handshake(std::move(handshake));
        if (auto [error] = co_await socket_.async_accept(request, use_tuple); error) co_return;
        host_.count_open_connection(*this, +1);
        asio::co_spawn(socket_.get_executor(), write_loop(), asio::detached);

        for (;;) {
            beast::flat_buffer message;
            auto [error, size] = co_await socket_.async_read(message, use_tuple);
            if (error) break;
            if (socket_.got_text()) host_.on_client_message(*this, beast::buffers_to_string(message.data()));
        }
        closed_ = true;
        wake_.cancel();
        host_.count_open_connection(*this, -1);
    }

private:
    asio::awaitable<void> write_loop() {
        auto self = this->shared_from_this();
        while (!closed_) {
            if (outbound_.empty()) {
                co_await wake_.async_wait(use_tuple);
                continue;
            }
            Outbound next = std::move(outbound_.front());
            outbound_.pop_front();
            boost::system::error_code error;
            if (auto* text = std::get_if<Text>(&next)) {
                socket_.text(true);
                std::tie(error, std::ignore) = co_await socket_.async_write(asio::buffer(text->text), use_tuple);
            } else if (auto* binary = std::get_if<Binary>(&next)) {
                socket_.binary(true);
                std::tie(error, std::ignore) = co_await socket_.async_write(asio::buffer(binary->bytes), use_tuple);
            } else if (std::holds_alternative<Ping>(next)) {
                std::tie(error) = co_await socket_.async_ping({}, use_tuple);
            } else if (auto* close = std::get_if<Close>(&next)) {
                websocket::close_reason reason;
                if (close->code) {
                    reason = websocket::close_reason(*close->code);
                    reason.reason = close->reason;
                }
                std::tie(error) = co_await socket_.async_close(reason, use_tuple);
            } else {
                beast::get_lowest_layer(socket_).close();
            }
            if (error) break;
        }
    }

    Host& host_;
    websocket::stream<Stream> socket_;
    asio::steady_timer wake_;
    std::deque<Outbound> outbound_;
    bool closed_ = false;
};

// Serves `socket` as a `Stream` made of it and `arguments`.
template <typename Stream, typename... StreamArguments>
void serve_as(DeploymentSession::Host& host, asio::ip::tcp::socket socket, StreamArguments&... arguments) {
    const auto executor = socket.get_executor();
    auto session = std::make_shared<WebSocketSession<Stream>>(host, std::move(socket), arguments...);
    asio::co_spawn(executor, session->run(), asio::detached);
}

}  // namespace tidewell::test::websocket_session
