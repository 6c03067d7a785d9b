#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <functional>

namespace tidewell::platform {

// The main thread's event loop: every store, controller and view runs here, and
// "a task on the main actor" is a coroutine spawned onto it. Nothing may block it.
class MainActor final {
public:
    MainActor();
    MainActor(const MainActor&) = delete;
    MainActor& operator=(const MainActor&) = delete;

    // Queues `work` to run after the current handler returns, never inline.
    void post(std::function<void()> work);

    // Starts `task` on the main actor. An exception that escapes the task is a
    // programming error: it propagates out of `run` / `runUntilIdle`.
    void spawn(boost::asio::awaitable<void> task);

    // Runs handlers until `stop` is called, waiting when there is nothing to do.
    void run();
    void stop();

    // Runs every handler that is ready now, including those they queue; for tests.
    std::size_t runUntilIdle();

    boost::asio::io_context& context() { return context_; }

private:
    boost::asio::io_context context_{1};
};

}  // namespace tidewell::platform
