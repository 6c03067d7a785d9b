#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <expected>
#include <functional>
#include <string>

namespace tidewell::sync {

using ResolvedHost = std::expected<boost::asio::ip::tcp::resolver::results_type, boost::system::error_code>;

// Starts looking a host up and calls the reply once with the outcome, from
// any thread, possibly after the caller has gone.
using HostLookup =
    std::function<void(const std::string& host, const std::string& port, std::function<void(ResolvedHost)> reply)>;

// Looks a host up on the shared pool's resolver. Asio gives every event loop
// that resolves a thread of its own, so each client would otherwise add one
// to the process.
void look_up_on_shared_pool(const std::string& host, const std::string& port, std::function<void(ResolvedHost)> reply);

// Runs the lookup and answers on the caller's executor.
boost::asio::awaitable<ResolvedHost> resolve_host(std::string host, std::string port,
                                                  HostLookup lookup = look_up_on_shared_pool);

}  // namespace tidewell::sync
