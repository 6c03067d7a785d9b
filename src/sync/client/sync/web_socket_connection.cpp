#include "sync/client/sync/web_socket_connection.h"

#include "platform/async/LastingDeadline.h"
#include "platform/async/Select.h"
#include "sync/client/sync/host_resolver.h"
#include "sync/protocol/Utf8.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <chrono>

namespace tidewell::sync {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Frames read before the owner takes them: enough that a ping behind a frame
// is not lost, few enough that a flooding server is held back by the socket.
constexpr std::size_t read_ahead = 8;

struct Target {
    bool secure = false;
    std::string host;  // for resolving and certificate checks: no brackets
    std::string port;
    std::string host_header;  // as the URL writes it, with its port
    std::string path;         // path and query
};

std::optional<Target> target_of(std::string_view url) {
    const auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority()) return std::nullopt;
    const auto scheme = parsed->scheme();
    if (scheme != "ws" && scheme != "wss") return std::nullopt;
    Target target;
    target.secure = scheme == "wss";
    target.host = parsed->host_address();
    if (target.host.empty() || has_control_character(target.host)) return std::nullopt;
    target.port = parsed->has_port() ? std::string(parsed->port()) : (target.secure ? "443" : "80");
    target.host_header = parsed->encoded_host_and_port();
    target.path = parsed->encoded_path().empty() ? "/" : std::string(parsed->encoded_path());
    if (parsed->has_query()) target.path += "?" + std::string(parsed->encoded_query());
    return target;
}

// The body decoded, cut to at most `max_refusal_body_bytes` on a character
// boundary and then marked as cut. Only the bytes that can survive the cut
// are decoded: a refusal may carry megabytes.
std::string refusal_body_text(std::string_view body) {
    constexpr std::size_t longest_sequence = 4;
    std::string text = utf8_lossy(body.substr(0, max_refusal_body_bytes + longest_sequence));
    if (body.size() <= max_refusal_body_bytes && text.size() <= max_refusal_body_bytes) return text;
    text.resize(utf8_prefix(text, max_refusal_body_bytes).size());
    text += "... [cut, " + std::to_string(body.size()) + " bytes in all]";
    return text;
}

std::unexpected<ConnectFailure> failed(std::string message, std::optional<std::string> refusal_body = std::nullopt) {
    return std::unexpected(ConnectFailure{ConnectFailure::Kind::failed, std::move(message), std::move(refusal_body)});
}

// Checks the server's certificate against the URL's host, and names the host
// to the server (SNI) when it is a name rather than an address. Only the
// subject alternative names count, as in every current client: no fallback to
// the common name, and no partial wildcards such as "a*.example.com".
bool verify_host(SSL* ssl, const std::string& host) {
    X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl),
                                    X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    boost::system::error_code not_an_address;
    asio::ip::make_address(host, not_an_address);
    if (!not_an_address) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
    // SSL_set_tlsext_host_name, spelt out: the macro casts in the old style.
    return SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str())) ==
               1 &&
           SSL_set1_host(ssl, host.c_str()) == 1;
}

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <typename Stream>
struct Socket {
    Socket(const asio::any_io_executor& executor, std::shared_ptr<asio::ssl::context> context)
        : tls(std::move(context)),
          stream(make_stream(executor, tls.get())) {}

    static websocket::stream<Stream> make_stream(const asio::any_io_executor& executor, asio::ssl::context* context) {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            return websocket::stream<Stream>(executor, *context);
        } else {
            return websocket::stream<Stream>(executor);
        }
    }

    std::shared_ptr<asio::ssl::context> tls;  // outlives the stream that uses it
    websocket::stream<Stream> stream;
};

// Writes one frame with a plain completion handler rather than a task of its
// own: a frame per request is the hot path. The handler holds the socket, so a
// write that its connection gave up on ends in peace once the socket is
// closed, and the text on the heap, where the frame's buffer stays put.
template <typename Stream>
void write_frame(std::shared_ptr<Socket<Stream>> socket, std::string text,
                 platform::OneShotSender<WebSocketConnection::WriteOutcome> done) {
    auto frame = std::make_unique<std::string>(std::move(text));
    const auto buffer = asio::buffer(*frame);
    auto& stream = socket->stream;
    stream.text(true);
    stream.async_write(buffer, [socket = std::move(socket), frame = std::move(frame), done = std::move(done)](
                                   const boost::system::error_code& error, std::size_t) mutable {
        if (error) {
            (void)std::move(done).send(std::unexpected(error.message()));
        } else {
            (void)std::move(done).send(WebSocketConnection::WriteOutcome());
        }
    });
}

template <typename Stream>
class BeastConnection final : public WebSocketConnection {
public:
    BeastConnection(std::shared_ptr<Socket<Stream>> socket, HandshakeHeaders headers,
                    platform::ChannelReceiver<IncomingItem> incoming)
        : socket_(std::move(socket)),
          headers_(std::move(headers)),
          incoming_(std::move(incoming)) {}

    ~BeastConnection() override {
        boost::system::error_code ignored;
        beast::get_lowest_layer(socket_->stream).socket().close(ignored);
    }

    const HandshakeHeaders& handshake_headers() const override { return headers_; }
    platform::ChannelReceiver<IncomingItem>& incoming() override { return incoming_; }

    platform::OneShotReceiver<WriteOutcome> start_write(std::string text) override {
        auto [done, outcome] = platform::makeOneShot<WriteOutcome>(socket_->stream.get_executor());
        write_frame(socket_, std::move(text), std::move(done));
        return std::move(outcome);
    }

private:
    std::shared_ptr<Socket<Stream>> socket_;
    HandshakeHeaders headers_;
    platform::ChannelReceiver<IncomingItem> incoming_;
};

// The next item of the stream; the last one is a close frame or a read error.
template <typename Stream>
asio::awaitable<IncomingItem> read_frame(Socket<Stream>& socket) {
    // The buffer, not the stream, bounds a message: the stream's own limit
    // answers with a closing handshake that a flooding server never finishes,
    // and then reports the failed handshake instead.
    // The frame is read straight into the text that is handed on.
    std::string text;
    auto buffer = asio::dynamic_buffer(text, max_incoming_message_bytes);
    auto [error, size] = co_await socket.stream.async_read(buffer, use_tuple);
    if (error == websocket::error::buffer_overflow) {
        co_return IncomingReadError{websocket::make_error_code(websocket::error::message_too_big).message()};
    }
    if (error == websocket::error::closed) {
        const websocket::close_reason& reason = socket.stream.reason();
        IncomingClose close;
        if (reason.code != websocket::close_code::none) {
            close.body = CloseBody{reason.code, std::string(reason.reason.data(), reason.reason.size())};
        }
        co_return close;
    }
    if (error) co_return IncomingReadError{error.message()};
    if (socket.stream.got_text()) co_return IncomingText{std::move(text)};
    co_return IncomingOther{"Binary(" + std::to_string(size) + " bytes)"};
}

// Reads frames one after the other and hands each on; reading waits while the
// owner has `read_ahead` items to take, so a slow owner slows the socket.
template <typename Stream>
asio::awaitable<void> read_frames(std::shared_ptr<Socket<Stream>> socket, platform::ChannelSender<IncomingItem> items) {
    for (;;) {
        IncomingItem item = co_await read_frame(*socket);
        const bool last =
            std::holds_alternative<IncomingClose>(item) || std::holds_alternative<IncomingReadError>(item);
        // The ping callback holds a sender too: the stream ends only without it.
        if (last) socket->stream.control_callback();
        // Kept out of the condition: GCC 12 miscompiles co_await inside ||.
        const bool taken = co_await items.send(std::move(item));
        if (!taken || last) co_return;
    }
}

using Connected = std::expected<std::unique_ptr<WebSocketConnection>, ConnectFailure>;

template <typename Stream>
asio::awaitable<Connected> open(const Target& target, std::string_view client_id,
                                std::shared_ptr<Socket<Stream>> socket, tcp::resolver::results_type endpoints) {
    auto executor = co_await asio::this_coro::executor;
    auto& stream = socket->stream;
    auto& tcp_layer = beast::get_lowest_layer(stream);

    if (auto [error, endpoint] = co_await tcp_layer.async_connect(endpoints, use_tuple); error) {
        co_return failed(error.message());
    }
    // Frames are small and answered: waiting to coalesce them would hold each
    // one back for the peer's delayed acknowledgement.
    tcp_layer.socket().set_option(tcp::no_delay(true));
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        if (!verify_host(stream.next_layer().native_handle(), target.host)) co_return failed("cannot verify host");
        if (auto [error] = co_await stream.next_layer().async_handshake(asio::ssl::stream_base::client, use_tuple);
            error) {
            co_return failed(error.message());
        }
    }

    // The connect limit covers the handshake; after it, silence is the
    // owner's to judge.
    stream.set_option(websocket::stream_base::timeout{
        .handshake_timeout = websocket::stream_base::none(),
        .idle_timeout = websocket::stream_base::none(),
        .keep_alive_pings = false,
    });
    stream.read_message_max(0);  // see read_frame
    stream.set_option(
        websocket::stream_base::decorator([client_id = std::string(client_id)](websocket::request_type& request) {
            request.set("Convex-Client", client_id);
        }));
    websocket::response_type response;
    if (auto [error] = co_await stream.async_handshake(response, target.host_header, target.path, use_tuple); error) {
        if (error != websocket::error::upgrade_declined) co_return failed(error.message());
        co_return failed("HTTP error: " + std::to_string(response.result_int()) + " " + std::string(response.reason()),
                         refusal_body_text(response.body()));
    }

    HandshakeHeaders headers;
    for (const auto& field : response) {
        std::string name(field.name_string());
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        headers.emplace(std::move(name), std::string(field.value()));
    }

    auto [items, incoming] = platform::makeChannel<IncomingItem>(executor, read_ahead);
    // Pings arrive inside a pending read; they count as the server's items too.
    // One is dropped only when the owner has `read_ahead` items still to take,
    // and taking those marks the server as heard from anyway.
    stream.control_callback([pings = items](websocket::frame_type kind, beast::string_view) mutable {
        if (kind == websocket::frame_type::ping) pings.trySend(IncomingPing{});
        if (kind == websocket::frame_type::pong) pings.trySend(IncomingOther{"Pong"});
    });
    asio::co_spawn(executor, read_frames(socket, std::move(items)), asio::detached);
    co_return std::make_unique<BeastConnection<Stream>>(std::move(socket), std::move(headers), std::move(incoming));
}

// The whole attempt, from name resolution to the WebSocket handshake. It runs
// by itself so that its waiter can give up at the limit; a resolution cannot
// be interrupted, so an attempt given up on stops once it returns.
template <typename Stream>
asio::awaitable<void> attempt(Target target, std::string client_id, std::shared_ptr<Socket<Stream>> socket,
                              platform::OneShotSender<Connected> result) {
    auto endpoints = co_await resolve_host(target.host, target.port);
    if (result.isClosed()) co_return;
    if (!endpoints) {
        (void)std::move(result).send(failed(endpoints.error().message()));
        co_return;
    }
    auto connected = co_await open(target, client_id, std::move(socket), std::move(*endpoints));
    (void)std::move(result).send(std::move(connected));
}

// Waits for the attempt until the deadline. Whichever way this ends short of
// a connection, the socket is closed, which ends every step but resolution.
template <typename Stream>
asio::awaitable<Connected> open_within(platform::MonotonicClock& clock, platform::MonotonicClock::TimePoint deadline,
                                       const Target& target, std::string_view client_id,
                                       std::shared_ptr<Socket<Stream>> socket) {
    auto executor = co_await asio::this_coro::executor;
    struct GiveUpUnlessConnected {
        std::shared_ptr<Socket<Stream>> socket;
        bool connected = false;
        ~GiveUpUnlessConnected() {
            if (connected) return;
            boost::system::error_code ignored;
            beast::get_lowest_layer(socket->stream).socket().close(ignored);
        }
    } give_up{socket};

    auto [result, outcome] = platform::makeOneShot<Connected>(executor);
    asio::co_spawn(executor, attempt(target, std::string(client_id), std::move(socket), std::move(result)),
                   asio::detached);
    platform::LastingDeadline limit(clock, executor);
    limit.armBy(deadline);
    co_await platform::waitAny(outcome, limit);
    auto connected = outcome.tryReceive();
    if (!connected) {
        co_return failed("timed out after " + std::to_string(connect_limit.count()) + "s");
    }
    give_up.connected = connected->has_value();
    co_return std::move(*connected);
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

bool has_control_character(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

asio::awaitable<std::expected<std::unique_ptr<WebSocketConnection>, ConnectFailure>> WebSocketConnection::connect(
    std::string_view url, std::string_view client_id, std::shared_ptr<asio::ssl::context> tls,
    platform::MonotonicClock& clock) {
    const auto deadline = clock.now() + connect_limit;
    const auto target = target_of(url);
    if (!target) co_return std::unexpected(ConnectFailure{ConnectFailure::Kind::bad_url, "Bad WS Url", std::nullopt});
    if (!is_valid_header_value(client_id)) {
        co_return std::unexpected(ConnectFailure{ConnectFailure::Kind::bad_client_id, "Bad client id", std::nullopt});
    }
    auto executor = co_await asio::this_coro::executor;
    if (target->secure) {
        co_return co_await open_within(clock, deadline, *target, client_id,
                                       std::make_shared<Socket<TlsStream>>(executor, std::move(tls)));
    }
    co_return co_await open_within(clock, deadline, *target, client_id,
                                   std::make_shared<Socket<beast::tcp_stream>>(executor, nullptr));
}

}  // namespace tidewell::sync
