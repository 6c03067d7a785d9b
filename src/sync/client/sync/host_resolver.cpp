#include "sync/client/sync/host_resolver.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::sync {

boost::asio::awaitable<std::expected<boost::asio::ip::tcp::resolver::results_type, boost::system::error_code>>
resolve_host(std::string host, std::string port) {
    // The resolver lives on the caller's own loop, so a loop torn down in the
    // middle of a lookup takes the lookup with it and nothing answers later.
    boost::asio::ip::tcp::resolver resolver(co_await boost::asio::this_coro::executor);
    auto [error, endpoints] =
        co_await resolver.async_resolve(host, port, boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error) co_return std::unexpected(error);
    co_return std::move(endpoints);
}

}  // namespace tidewell::sync
