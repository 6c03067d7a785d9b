#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <boost/system/system_error.hpp>

#include <array>
#include <exception>
#include <tuple>

namespace tidewell::platform {

namespace detail {

template <typename Source>
bool isReady(const Source& source) {
    if constexpr (requires { source.isReady(); }) {
        return source.isReady();
    } else {
        return false;
    }
}

template <typename Source>
auto readyOperation(const boost::asio::any_io_executor& executor, Source& source) {
    if constexpr (requires { source.readyOperation(); }) {
        return source.readyOperation();
    } else {
        return boost::asio::co_spawn(executor, source.waitReady(), boost::asio::deferred);
    }
}

}  // namespace detail

// Waits until at least one source is ready. A source offers `waitReady()`, an
// awaitable that may be cancelled at any point without losing what it waits
// for (a receiver parks an item it took; a ticker takes no tick). A source may
// instead offer `isReady()` and `readyOperation()`, a deferred operation that
// completes with an exception pointer: it waits without a task of its own and,
// cancelled, without a throw. Pair it with non-blocking takes in the caller's
// own order:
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
    if ((detail::isReady(sources) || ...)) co_return;
    auto executor = co_await asio::this_coro::executor;
    auto results = co_await asio::experimental::make_parallel_group(detail::readyOperation(executor, sources)...)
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
    // A source that waits without throwing may have finished first.
    const auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) {
        throw boost::system::system_error(asio::error::operation_aborted);
    }
}

}  // namespace tidewell::platform
