#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tidewell::localdeployment {

// The sync protocol spoken by hand over a WebSocket, to send what the app's own
// client never would.
class RawSyncConnection {
public:
    // Throws when the deployment refuses the upgrade.
    RawSyncConnection(std::uint16_t port, const std::map<std::string, std::string>& headers = {}) : socket_(io_) {
        namespace websocket = boost::beast::websocket;
        socket_.next_layer().connect({boost::asio::ip::address_v4::loopback(), port});
        socket_.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
            for (const auto& [name, value] : headers) request.set(name, value);
        }));
        socket_.handshake(headers.contains("Host") ? headers.at("Host") : "127.0.0.1:" + std::to_string(port),
                          "/api/sync");
        // A deployment that never answers fails the test rather than hanging it.
        const timeval patience{.tv_sec = 20, .tv_usec = 0};
        ::setsockopt(socket_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    }

    void send(const nlohmann::json& message) { sendText(message.dump()); }
    void sendText(const std::string& text) { socket_.write(boost::asio::buffer(text)); }

    // Messages until one of `type`, which is the last.
    std::vector<nlohmann::json> readUntil(const std::string& type) {
        std::vector<nlohmann::json> messages;
        do {
            boost::beast::flat_buffer buffer;
            socket_.read(buffer);
            messages.push_back(nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data())));
        } while (messages.back().value("type", "") != type);
        return messages;
    }

    // Reads (answering pings) until the deployment ends the connection:
    // true then, false when it has not within the patience.
    bool closesWithinPatience() {
        boost::system::error_code error;
        while (!error) {
            boost::beast::flat_buffer buffer;
            socket_.read(buffer, error);
        }
        return error != boost::asio::error::would_block && error != boost::asio::error::try_again;
    }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
};

}  // namespace tidewell::localdeployment
