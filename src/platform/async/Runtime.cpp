#include "platform/async/Runtime.h"

#include "platform/async/ContextShutdown.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <thread>
#include <vector>

namespace tidewell::platform {

struct Runtime::Loop {
    explicit Loop(std::size_t threadCount)
        : context(static_cast<int>(threadCount)),
          work(boost::asio::make_work_guard(context)) {
        threads.reserve(threadCount);
        for (std::size_t index = 0; index < threadCount; ++index) threads.emplace_back([this] { context.run(); });
    }

    // Joins every thread, then destroys the pending tasks while the loop's
    // services still exist.
    ~Loop() {
        for (auto& thread : threads) thread.join();
        boost::asio::use_service<ContextShutdown>(context).begin();
    }

    void stop() {
        work.reset();
        context.stop();
    }

    boost::asio::io_context context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    std::vector<std::thread> threads;
};

Runtime::Runtime(std::size_t threadCount) : loop_(std::make_unique<Loop>(std::max<std::size_t>(threadCount, 1))) {}

Runtime::~Runtime() {
    loop_->stop();
    if (!runsInThisThread()) return;
    // A thread cannot join itself: the last owner was released by one of our
    // own tasks, so the loop is torn down from a thread of its own.
    std::thread([loop = std::move(loop_)] {}).detach();
}

boost::asio::any_io_executor Runtime::executor() const {
    return loop_->context.get_executor();
}

bool Runtime::runsInThisThread() const {
    return loop_->context.get_executor().running_in_this_thread();
}

}  // namespace tidewell::platform
