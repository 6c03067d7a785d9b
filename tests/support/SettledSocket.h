#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>

#include <array>
#include <string>

namespace tidewell::testing {

// What a client's socket has heard from a server on the test's own thread,
// once that server has done all it can, and whether the connection ended.
// Loopback delivers at once, so nothing here waits.
struct Heard {
    std::string text;
    bool ended = false;
};

template <typename Socket>
Heard heardOnceSettled(boost::asio::io_context& server, Socket& client) {
    server.restart();
    server.poll();
    Heard heard;
    client.non_blocking(true);
    std::array<char, 4096> chunk{};
    for (;;) {
        boost::system::error_code error;
        const auto count = client.read_some(boost::asio::buffer(chunk), error);
        heard.text.append(chunk.data(), count);
        if (error == boost::asio::error::would_block) return heard;
        if (error) {
            heard.ended = true;
            return heard;
        }
    }
}

}  // namespace tidewell::testing
