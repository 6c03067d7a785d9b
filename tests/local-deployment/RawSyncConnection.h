#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/system/system_error.hpp>

#include <nlohmann/json.hpp>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tidewell::localdeployment {

// The sync protocol spoken by hand over a WebSocket, to send what the app's own
// client never would. Every wait for the deployment fails after `patience`
// rather than hanging the test.
class RawSyncConnection {
public:
    static constexpr std::chrono::seconds patience{20};

    // Throws when the deployment refuses the upgrade.
    RawSyncConnection(std::uint16_t port, const std::map<std::string, std::string>& headers = {}) : socket_(io_) {
        namespace websocket = boost::beast::websocket;
        socket_.next_layer().connect({boost::asio::ip::address_v4::loopback(), port});
        socket_.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
            for (const auto& [name, value] : headers) request.set(name, value);
        }));
        const std::string host = headers.contains("Host") ? headers.at("Host") : "127.0.0.1:" + std::to_string(port);
        throwIfFailed(withinPatience([&](auto done) { socket_.async_handshake(host, "/api/sync", std::move(done)); }));
    }

    void send(const nlohmann::json& message) { sendText(message.dump()); }
    void sendText(const std::string& text) { socket_.write(boost::asio::buffer(text)); }
    void sendBinary(const std::string& bytes) {
        socket_.binary(true);
        socket_.write(boost::asio::buffer(bytes));
        socket_.text(true);
    }

    // Messages until one of `type`, which is the last.
    std::vector<nlohmann::json> readUntil(const std::string& type) {
        std::vector<nlohmann::json> messages;
        do {
            boost::beast::flat_buffer buffer;
            throwIfFailed(read(buffer));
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
            error = read(buffer);
        }
        return error != boost::asio::error::timed_out;
    }

    // The code and reason of the deployment's closing frame, once a read found
    // the connection closed by one.
    std::uint16_t closeCode() const { return socket_.reason().code; }
    std::string closeReason() const {
        return std::string(socket_.reason().reason.data(), socket_.reason().reason.size());
    }

    // Without reading (so without answering pings): whether the deployment
    // ends the connection within the patience.
    bool isClosedByPeerWithinPatience() {
        pollfd watched{.fd = socket_.next_layer().native_handle(), .events = POLLRDHUP, .revents = 0};
        const auto waited = ::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(patience).count()));
        return waited == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

private:
    boost::system::error_code read(boost::beast::flat_buffer& buffer) {
        return withinPatience([&](auto done) { socket_.async_read(buffer, std::move(done)); });
    }

    // Runs the operation that `start` begins; a timed-out error when it has
    // not finished within the patience, and the connection is then unusable.
    template <typename Start>
    boost::system::error_code withinPatience(Start start) {
        boost::system::error_code result;
        bool finished = false;
        start([&result, &finished](boost::system::error_code error, auto&&...) {
            result = error;
            finished = true;
        });
        io_.restart();
        io_.run_for(patience);
        if (finished) return result;
        boost::system::error_code ignored;
        socket_.next_layer().close(ignored);
        io_.restart();
        io_.run();  // the operation ends, aborted
        return boost::asio::error::timed_out;
    }

    static void throwIfFailed(const boost::system::error_code& error) {
        if (error) throw boost::system::system_error(error);
    }

    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
};

}  // namespace tidewell::localdeployment
