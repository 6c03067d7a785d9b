#pragma once

#include "deployment/Handshake.h"
#include "deployment/PiecedText.h"
#include "platform/net/ListenerPeer.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace boost::asio::ssl {
class context;
}

namespace tidewell::deployment {

// One accepted WebSocket connection of a sync protocol server. Beast's
// coroutines are instantiated only behind this interface, in a translation
// unit of their own, so the deployment's logic compiles quickly.
class DeploymentSession {
public:
    struct Text {
        std::string text;
    };
    struct Binary {
        std::string bytes;
    };
    struct Ping {};
    // Without a code the close frame has no body.
    struct Close {
        std::optional<std::uint16_t> code;
        std::string reason;
    };
    struct Drop {};
    // A text message whose large pieces are shared with other connections'.
    using Outbound = std::variant<Text, PiecedText, Binary, Ping, Close, Drop>;

    // What a connection asks of its server; called on the connection's executor.
    class Host {
    public:
        virtual ~Host() = default;
        // Status and body of a handshake to refuse, if the next one is to be.
        virtual std::optional<std::pair<unsigned, std::string>> take_refusal() = 0;
        virtual void record_handshake(Handshake handshake) = 0;
        virtual const std::map<std::string, std::string>& handshake_headers() const = 0;
        // The handshake is about to be accepted; `peer` is the connection's
        // standing with the listener that took it in, if one did.
        virtual void accepting(std::shared_ptr<DeploymentSession> session, platform::ListenerPeer peer) = 0;
        // A session passed to `accepting` has ended, whether or not its
        // upgrade succeeded.
        virtual void ended(const DeploymentSession& session) = 0;
        // How long an upgraded connection may go without a word from its
        // peer (whose WebSocket layer answers the pings sent when it has been
        // quiet for half of it).
        virtual std::optional<std::chrono::milliseconds> idle_deadline() const = 0;
        // The largest message an upgraded connection may send: a larger one
        // is refused once its frame headers tell, before the rest is read,
        // and ends the connection. None leaves WebSocket's own bound.
        virtual std::optional<std::size_t> message_size_limit() const = 0;
        // The status to refuse the handshake with, if it is to be.
        virtual std::optional<unsigned> screen(const Handshake& handshake) = 0;
        virtual void count_open_connection(const DeploymentSession& session, int change) = 0;
        // How the connection ends when the message breaks a rule, as
        // `end_with` ends it; none when the connection goes on.
        virtual std::optional<Close> on_client_message(const DeploymentSession& session, const std::string& text) = 0;
    };

    virtual ~DeploymentSession() = default;
    // Frames wait in order until the handshake has been answered.
    virtual void enqueue(Outbound outbound) = 0;
    // The bytes of the frames enqueued and not yet written.
    virtual std::size_t queued_bytes() const = 0;
    // Closes the connection at once, without a closing handshake.
    virtual void drop() = 0;
    // Ends the connection with `close` after what is queued. Nothing enqueued
    // after it is sent, the host hears no more of the peer, and a peer that
    // has not answered the close by its idle deadline is dropped.
    virtual void end_with(Close close) = 0;

    // Serve `socket` on its executor until the client goes; `host` and `tls`
    // must outlive the connection, which holds `host_owner` (if any) to that end.
    static void serve(boost::asio::ip::tcp::socket socket, Host& host, std::shared_ptr<void> host_owner = nullptr);
    // As `serve`, for a listener's handler: the task lasts as long as the
    // connection, whose standing with the listener is `peer`.
    static boost::asio::awaitable<void> serve_until_closed(boost::asio::ip::tcp::socket socket, Host& host,
                                                           std::shared_ptr<void> host_owner,
                                                           platform::ListenerPeer peer);
    static void serve(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Host& host);
};

}  // namespace tidewell::deployment
