/*
 * Wraps a single-threaded io_context: post and spawn queue work on it, and run or runUntilIdle
 * drain it on the calling thread, marking that thread as a main-actor thread first.
 */
#include "platform/async/MainActor.h"

#include "platform/async/MainActorAssertion.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <exception>

namespace tidewell::platform {

// The thread that makes the main actor, and any that runs it, runs main-actor code.
MainActor::MainActor() {
    markMainActorThread();
}

void MainActor::post(std::function<void()> work) {
    boost::asio::post(context_, std::move(work));
}

void MainActor::spawn(boost::asio::awaitable<void> task) {
    boost::asio::co_spawn(context_, std::move(task), [](std::exception_ptr failure) {
        // Rethrowing inside the completion handler carries the exception out of context_.run() or
        // poll().
        if (failure) std::rethrow_exception(failure);
    });
}

void MainActor::run() {
    markMainActorThread();
    // restart clears the stopped state left by stop or by an earlier run, so the loop can run
    // again.
    context_.restart();
    auto idleGuard = boost::asio::make_work_guard(context_);
    context_.run();
}

void MainActor::stop() {
    context_.stop();
}

std::size_t MainActor::runUntilIdle() {
    markMainActorThread();
    context_.restart();
    return context_.poll();
}

}  // namespace tidewell::platform
