#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <expected>
#include <string>

namespace tidewell::sync {

// Looks a host up on the caller's loop.
boost::asio::awaitable<std::expected<boost::asio::ip::tcp::resolver::results_type, boost::system::error_code>>
resolve_host(std::string host, std::string port);

}  // namespace tidewell::sync
