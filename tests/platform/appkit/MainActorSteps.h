#pragma once

#include "platform/async/MainActor.h"
#include "support/AsyncTesting.h"

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace tidewell::platform {

// Runs a test's steps as a task on the main actor, which goes on serving
// pages while the steps wait for a browser or a socket.
inline void runSteps(MainActor& mainActor, boost::asio::awaitable<void> steps) {
    auto started = testing::start(mainActor.context(), std::move(steps));
    auto& context = mainActor.context();
    while (!started.done()) {
        context.restart();
        context.run_one();
    }
    started.result();
}

// Lets the main actor run until `holds` is true; for effects no page shows.
inline boost::asio::awaitable<void> untilTrue(std::function<bool()> holds,
                                              std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("the condition never held");
        co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
    }
}

}  // namespace tidewell::platform
