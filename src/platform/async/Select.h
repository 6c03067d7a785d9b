#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <exception>
#include <tuple>

namespace tidewell::platform {

// Suspends until the awaiting task is cancelled; then throws operation_aborted.
boost::asio::awaitable<void> suspendUntilCancelled();

// Waits until at least one source is ready. A source offers `waitReady()`, an
// awaitable that may be cancelled at any point without losing what it waits
// for (a receiver parks an item it took; a ticker takes no tick). Pair it with
// non-blocking takes in the caller's own order:
//
//     for (;;) {
//         if (auto request = requests.tryReceive()) { ... continue; }
//         if (auto event = events.tryReceive()) { ... continue; }
//         co_await waitAny(requests, events);
//     }
//
// Unlike racing two receives, nothing taken by the losing side is dropped.
template <typename... Sources>
boost::asio::awaitable<void> waitAny(Sources&... sources) {
    namespace asio = boost::asio;
    auto executor = co_await asio::this_coro::executor;
    auto results = co_await asio::experimental::make_parallel_group(
                       asio::co_spawn(executor, sources.waitReady(), asio::deferred)...)
                       .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    // The first to finish decides: when the wait was cancelled from outside,
    // its failure is the cancellation, which the caller must see.
    const auto completionOrder = std::get<0>(results);
    const auto failures = std::apply(
        [](const auto&, const auto&... exceptions) {
            return std::array<std::exception_ptr, sizeof...(Sources)>{exceptions...};
        },
        results);
    if (const auto& first = failures[completionOrder[0]]) std::rethrow_exception(first);
}

}  // namespace tidewell::platform
