#pragma once

#include "platform/async/Channel.h"
#include "platform/async/MonotonicClock.h"
#include "platform/async/OneShot.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace boost::asio::ssl {
class context;
}

namespace tidewell::sync {

// Items of a connection's incoming stream, in the order the server sent them.
struct IncomingText {
    std::string text;
};
struct IncomingPing {};
struct CloseBody {
    std::uint16_t code = 0;
    std::string reason;
};
struct IncomingClose {
    std::optional<CloseBody> body;  // absent when the close frame carried no payload
};
// A binary or pong frame: only ever logged.
struct IncomingOther {
    std::string description;
};
struct IncomingReadError {
    std::string message;
};
using IncomingItem = std::variant<IncomingText, IncomingPing, IncomingClose, IncomingOther, IncomingReadError>;

// Connecting, from name resolution to the end of the WebSocket handshake, may
// take this long in all.
inline constexpr std::chrono::seconds connect_limit{30};
// A server message longer than this ends the connection as too big.
inline constexpr std::size_t max_incoming_message_bytes = 16 * 1024 * 1024;
// A refused handshake's body is kept up to this many bytes: it travels on into
// logs and into the next Connect's reason.
inline constexpr std::size_t max_refusal_body_bytes = 1024;

// Response headers of the opening handshake, names in lower case.
using HandshakeHeaders = std::map<std::string, std::string>;

// Why a connection could not be opened.
struct ConnectFailure {
    enum class Kind {
        bad_url,        // the URL cannot form a handshake request
        bad_client_id,  // the client identifier is no valid header value
        failed,         // TCP, TLS or the WebSocket handshake failed
    };
    Kind kind;
    // For `failed`: the failure's text and, when the server answered the
    // handshake with an HTTP response instead of switching, that response's
    // body decoded as UTF-8, cut at `max_refusal_body_bytes` and then marked
    // as cut.
    std::string message;
    std::optional<std::string> refusal_body;
};

// One open WebSocket (ws, or wss over TLS). The incoming stream is read by a
// task of its own on the connection's executor, so the owner can wait on it
// together with other sources; it ends after a close frame or a read error.
// Releasing the connection drops it without a closing handshake.
class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;

    using WriteOutcome = std::expected<void, std::string>;  // the error is the socket's text

    // Connects on the calling task's executor, which must be a strand (the
    // connection's reads and writes share it). `tls` serves wss URLs. The
    // attempt fails once `connect_limit` has passed on `clock`.
    static boost::asio::awaitable<std::expected<std::unique_ptr<WebSocketConnection>, ConnectFailure>> connect(
        std::string_view url, std::string_view client_id, std::shared_ptr<boost::asio::ssl::context> tls,
        platform::MonotonicClock& clock);

    virtual const HandshakeHeaders& handshake_headers() const = 0;
    virtual platform::ChannelReceiver<IncomingItem>& incoming() = 0;
    // Starts writing one text frame, flushed, and returns its outcome's
    // signal. The write runs by itself, so the owner can wait on other things
    // meanwhile or give up on it: releasing the connection ends the write.
    // One write at a time.
    virtual platform::OneShotReceiver<WriteOutcome> start_write(std::string text) = 0;
};

// Whether `value` may stand as an HTTP header value: no control byte other
// than horizontal tab; bytes from 0x80 up are accepted.
bool is_valid_header_value(std::string_view value);

// Whether `text` holds a control byte (below 0x20, or 0x7F). A host name with
// one is refused: resolvers and certificate checks stop at a NUL, while the
// Host header would carry the whole text.
bool has_control_character(std::string_view text);

}  // namespace tidewell::sync
