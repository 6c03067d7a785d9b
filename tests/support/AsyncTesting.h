#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace tidewell::testing {

// Runs every handler that is ready, and those they make ready, without ever
// blocking: what is left waits on something the test has not done yet.
inline std::size_t runReady(boost::asio::io_context& context) {
    context.restart();
    return context.poll();
}

// Runs one handler, waiting up to `limit` for it: one that another thread is
// yet to post counts. 0 when none came.
inline std::size_t runOnePosted(boost::asio::io_context& context,
                                std::chrono::seconds limit = std::chrono::seconds(30)) {
    context.restart();
    // Kept busy so that the wait lasts until the other thread posts.
    const auto busy = boost::asio::make_work_guard(context);
    return context.run_one_for(limit);
}

// Runs handlers, waiting for those that other threads are yet to post, until
// the context has no work left: false when some was still pending at `limit`.
inline bool runUntilOutOfWork(boost::asio::io_context& context, std::chrono::seconds limit = std::chrono::seconds(30)) {
    context.restart();
    context.run_for(limit);
    return context.stopped();
}

// A coroutine started on a test's io_context, observed from outside.
template <typename T>
class Started final {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    bool done() const { return state_->done; }

    // Emits terminal cancellation into the coroutine; run the context to let it act.
    void cancel() { state_->cancellation.emit(boost::asio::cancellation_type::terminal); }

    // The result; rethrows what the coroutine threw; fails when it is still running.
    Value& result() {
        if (!state_->done) throw std::logic_error("the coroutine has not finished");
        if (state_->error) std::rethrow_exception(state_->error);
        return *state_->value;
    }

private:
    template <typename U>
    friend Started<U> start(boost::asio::io_context&, boost::asio::awaitable<U>);

    struct State {
        boost::asio::cancellation_signal cancellation;
        bool done = false;
        std::exception_ptr error;
        std::optional<Value> value;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <typename T>
Started<T> start(boost::asio::io_context& context, boost::asio::awaitable<T> task) {
    Started<T> started;
    auto wrapped = [](boost::asio::awaitable<T> inner,
                      std::shared_ptr<typename Started<T>::State> state) -> boost::asio::awaitable<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                state->value.emplace();
            } else {
                state->value.emplace(co_await std::move(inner));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    };
    boost::asio::co_spawn(
        context, wrapped(std::move(task), started.state_),
        boost::asio::bind_cancellation_slot(started.state_->cancellation.slot(), boost::asio::detached));
    return started;
}

}  // namespace tidewell::testing
