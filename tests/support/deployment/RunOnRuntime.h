#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace tidewell::test {

// Runs a coroutine on a client's runtime and waits for its result from the
// test's thread, failing the test when nothing comes within `patience`. The
// default is generous: under ThreadSanitizer on a busy machine, the work on a
// multi-megabyte frame alone can take most of twenty seconds.
template <typename T>
T run_on(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> task,
         std::chrono::seconds patience = std::chrono::seconds(60)) {
    auto promise = std::make_shared<std::promise<T>>();
    auto result = promise->get_future();
    auto forward = [](boost::asio::awaitable<T> inner,
                      std::shared_ptr<std::promise<T>> outcome) -> boost::asio::awaitable<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                outcome->set_value();
            } else {
                outcome->set_value(co_await std::move(inner));
            }
        } catch (...) {
            outcome->set_exception(std::current_exception());
        }
    };
    boost::asio::co_spawn(executor, forward(std::move(task), promise), boost::asio::detached);
    if (result.wait_for(patience) != std::future_status::ready) {
        throw std::runtime_error("the client did not finish in time");
    }
    return result.get();
}

}  // namespace tidewell::test
