#include "sync/client/sync/host_resolver.h"

#include "platform/async/OneShot.h"
#include "platform/async/SharedExecutor.h"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>

#include <memory>
#include <utility>

namespace tidewell::sync {

namespace {

using boost::asio::ip::tcp;

struct Resolved {
    boost::system::error_code error;
    tcp::resolver::results_type endpoints;
};

}  // namespace

boost::asio::awaitable<std::expected<tcp::resolver::results_type, boost::system::error_code>> resolve_host(
    std::string host, std::string port) {
    auto [sender, receiver] = platform::makeOneShot<Resolved>(co_await boost::asio::this_coro::executor);
    // The answer comes back through the one-shot, so a caller torn down
    // meanwhile leaves nothing behind that refers to its loop.
    auto resolver = std::make_shared<tcp::resolver>(platform::sharedExecutor());
    resolver->async_resolve(host, port,
                            [resolver, sender = std::move(sender)](const boost::system::error_code& error,
                                                                   tcp::resolver::results_type endpoints) mutable {
                                (void)std::move(sender).send(Resolved{error, std::move(endpoints)});
                            });
    auto resolved = co_await receiver.receive();
    if (!resolved) co_return std::unexpected(make_error_code(boost::asio::error::operation_aborted));
    if (resolved->error) co_return std::unexpected(resolved->error);
    co_return std::move(resolved->endpoints);
}

}  // namespace tidewell::sync
