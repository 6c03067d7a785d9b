#pragma once

#include "RawSyncConnection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <cstdint>
#include <string>

namespace tidewell::localdeployment {

// Writes `sent` as it is to a server on loopback and returns what comes back
// until the server closes the connection, or until `until` has come when it
// is given; what came within the patience, if neither does.
inline std::string exchange(std::uint16_t port, const std::string& sent, const std::string& until = {}) {
    std::string received;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), port});
    boost::asio::write(socket, boost::asio::buffer(sent));
    const auto ignore = [](const boost::system::error_code&, std::size_t) {};
    if (until.empty()) {
        boost::asio::async_read(socket, boost::asio::dynamic_buffer(received), ignore);
    } else {
        boost::asio::async_read_until(socket, boost::asio::dynamic_buffer(received), until, ignore);
    }
    io.run_for(RawSyncConnection::patience);
    return received;
}

}  // namespace tidewell::localdeployment
