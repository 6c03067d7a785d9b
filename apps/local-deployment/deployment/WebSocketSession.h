#pragma once

// Included only by the two translation units that instantiate it, one per
// transport, so that they compile in parallel.

#include "deployment/DeploymentSession.h"
#include "deployment/ServerWebSocket.h"
#include "platform/async/UseTuple.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <algorithm>
#include <deque>

namespace tidewell::deployment::websocket_session {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

template <typename Transport>
class WebSocketSession final : public DeploymentSession,
                               public std::enable_shared_from_this<WebSocketSession<Transport>> {
public:
    template <typename... TransportArguments>
    explicit WebSocketSession(Host& host, std::shared_ptr<void> host_owner, platform::ListenerPeer peer,
                              asio::ip::tcp::socket socket, TransportArguments&... arguments)
        : host_(host),
          host_owner_(std::move(host_owner)),
          peer_(peer),
          socket_(std::move(socket), arguments...),
          wake_(socket_.executor()),
          written_(socket_.executor()) {
        wake_.expires_at(asio::steady_timer::time_point::max());
        written_.expires_at(asio::steady_timer::time_point::max());
    }

    void enqueue(Outbound outbound) override {
        if (ending_) return;
        queued_bytes_ += payload_size(outbound);
        outbound_.push_back(std::move(outbound));
        wake_.cancel();
    }

    std::size_t queued_bytes() const override { return queued_bytes_; }

    void drop() override { socket_.drop(); }

    void end_with(Close close) override {
        enqueue(std::move(close));
        ending_ = true;
    }

    asio::awaitable<void> run() {
        auto self = this->shared_from_this();
        if (co_await socket_.handshake_tls()) co_return;  // a client that refused our certificate
        if (!co_await upgrade()) co_return;
        host_.count_open_connection(*this, +1);
        if (const auto idle = host_.idle_deadline()) socket_.expire_when_idle(*idle);
        if (const auto limit = host_.message_size_limit()) socket_.limit_message_size(*limit);
        asio::co_spawn(socket_.executor(), write_loop(), asio::detached);

        // A peer that says what cannot be used is let go rather than kept on
        // a half-understood state; what it sends after that is not read.
        while (!ending_) {
            beast::flat_buffer message;
            if (co_await socket_.read(message) || ending_) break;
            auto refusal = socket_.got_text()
                               ? host_.on_client_message(*this, beast::buffers_to_string(message.data()))
                               : Close{websocket::close_code::unknown_data, "the protocol speaks only in text"};
            if (refusal) end_with(std::move(*refusal));
        }
        // An ending connection's writer goes on to its close frame.
        if (!ending_) {
            closed_ = true;
            wake_.cancel();
        }
        host_.count_open_connection(*this, -1);
        host_.ended(*this);
        // It keeps its place with the listener until the close frame is out
        // and answered, or the peer's idle deadline has passed.
        while (ending_ && writing_) co_await written_.async_wait(platform::useTuple);
    }

private:
    // Reads the upgrade request and accepts or refuses it: true once the
    // connection is open. The request is not kept beyond it.
    asio::awaitable<bool> upgrade() {
        beast::flat_buffer buffer;
        typename ServerWebSocket<Transport>::Request request;
        if (co_await socket_.read_request(buffer, request)) co_return false;
        Handshake handshake{std::string(request.target()), {}};
        for (const auto& field : request) {
            std::string name(field.name_string());
            std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
            handshake.headers[name] = std::string(field.value());
        }
        // Which of two Host headers counts is up to the reader: two name no host.
        if (request.count(http::field::host) > 1) handshake.headers.erase("host");
        auto refusal = host_.take_refusal();
        if (const auto status = refusal ? std::nullopt : host_.screen(handshake))
            refusal = std::pair<unsigned, std::string>{*status, "Refused"};
        if (refusal) {
            host_.record_handshake(std::move(handshake));
            typename ServerWebSocket<Transport>::Response response{static_cast<http::status>(refusal->first),
                                                                   request.version()};
            response.body() = refusal->second;
            co_await socket_.refuse(std::move(response));
            co_return false;
        }

        // Current before the test can learn of the handshake: whatever it
        // scripts next is meant for this connection. Scripted frames wait in
        // the queue until the handshake has been answered.
        host_.accepting(this->shared_from_this(), peer_);
        host_.record_handshake(std::move(handshake));
        const auto decorate = [headers = host_.handshake_headers()](websocket::response_type& response) {
            for (const auto& [name, value] : headers) response.set(name, value);
        };
        if (co_await socket_.accept(request, decorate)) {
            host_.ended(*this);
            co_return false;
        }
        co_return true;
    }

    static std::size_t payload_size(const Outbound& outbound) {
        if (const auto* text = std::get_if<Text>(&outbound)) return text->text.size();
        if (const auto* pieced = std::get_if<PiecedText>(&outbound)) return pieced->size();
        if (const auto* binary = std::get_if<Binary>(&outbound)) return binary->bytes.size();
        return 0;
    }

    // Made outside the coroutine: GCC 12 cannot initialise a list in a co_await.
    static std::vector<std::string_view> one_piece(std::string_view whole) { return {whole}; }

    asio::awaitable<void> write_loop() {
        auto self = this->shared_from_this();
        while (!closed_) {
            if (outbound_.empty()) {
                co_await wake_.async_wait(platform::useTuple);
                continue;
            }
            // Counted until written: a peer that does not read holds it.
            Outbound next = std::move(outbound_.front());
            outbound_.pop_front();
            boost::system::error_code error;
            if (auto* text = std::get_if<Text>(&next)) {
                error = co_await socket_.write(one_piece(text->text), true);
            } else if (auto* pieced = std::get_if<PiecedText>(&next)) {
                error = co_await socket_.write(pieced->pieces(), true);
            } else if (auto* binary = std::get_if<Binary>(&next)) {
                error = co_await socket_.write(one_piece(binary->bytes), false);
            } else if (std::holds_alternative<Ping>(next)) {
                error = co_await socket_.ping();
            } else if (auto* close = std::get_if<Close>(&next)) {
                websocket::close_reason reason;
                if (close->code) {
                    reason = websocket::close_reason(*close->code);
                    reason.reason = close->reason;
                }
                error = co_await socket_.close(reason);
            } else {
                socket_.drop();
            }
            queued_bytes_ -= payload_size(next);
            if (error || std::holds_alternative<Close>(next)) break;
        }
        writing_ = false;
        written_.cancel();
    }

    Host& host_;
    std::shared_ptr<void> host_owner_;
    platform::ListenerPeer peer_;
    ServerWebSocket<Transport> socket_;
    asio::steady_timer wake_;
    // Wakes `run` once the writer has finished.
    asio::steady_timer written_;
    bool writing_ = true;
    std::deque<Outbound> outbound_;
    std::size_t queued_bytes_ = 0;
    bool closed_ = false;
    bool ending_ = false;
};

// Serves `socket` over a `Transport` made of it and `arguments`, holding `host_owner`.
template <typename Transport, typename... TransportArguments>
void serve_as(DeploymentSession::Host& host, std::shared_ptr<void> host_owner, asio::ip::tcp::socket socket,
              TransportArguments&... arguments) {
    const auto executor = socket.get_executor();
    auto session = std::make_shared<WebSocketSession<Transport>>(host, std::move(host_owner), platform::ListenerPeer{},
                                                                 std::move(socket), arguments...);
    asio::co_spawn(executor, session->run(), asio::detached);
}

}  // namespace tidewell::deployment::websocket_session
