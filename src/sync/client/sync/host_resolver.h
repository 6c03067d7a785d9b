#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <expected>
#include <string>

namespace tidewell::sync {

// Looks a host up on the shared pool's resolver and answers on the caller's
// executor. Asio gives every event loop that resolves a thread of its own, so
// each client would otherwise add one to the process.
boost::asio::awaitable<std::expected<boost::asio::ip::tcp::resolver::results_type, boost::system::error_code>>
resolve_host(std::string host, std::string port);

}  // namespace tidewell::sync
