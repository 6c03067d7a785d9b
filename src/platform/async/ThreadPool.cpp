#include "platform/async/ThreadPool.h"

#include <algorithm>

namespace tidewell::platform {

namespace {

// Shared threads beside the runtime loop: enough that one slow callback does
// not hold up the others; few enough that an idle app keeps a handful of
// threads.
constexpr unsigned minimumSharedThreads = 2;
constexpr unsigned maximumSharedThreads = 3;

}  // namespace

ThreadPool& ThreadPool::shared() {
    static ThreadPool* const pool = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        return new ThreadPool(std::clamp(cores > 0 ? cores - 1 : 0, minimumSharedThreads, maximumSharedThreads));
    }();
    static const struct JoinAtExit {
        ~JoinAtExit() { pool->stopAndJoin(); }
    } joinAtExit;
    return *pool;
}

ThreadPool::ThreadPool(std::size_t sharedThreadCount)
    : context_(static_cast<int>(sharedThreadCount)),
      work_(boost::asio::make_work_guard(context_)),
      runtimeLoopWork_(boost::asio::make_work_guard(runtimeLoop_)) {
    threads_.reserve(sharedThreadCount + 1);
    for (std::size_t index = 0; index < sharedThreadCount; ++index) threads_.emplace_back([this] { context_.run(); });
    threads_.emplace_back([this] { runtimeLoop_.run(); });
}

// Runtimes still alive keep their watches waiting, so the loops are stopped
// rather than left to run dry; a runtime's teardown under way finishes with
// the turn that runs it. A pool thread that ends the process is not joined by
// itself.
void ThreadPool::stopAndJoin() {
    work_.reset();
    context_.stop();
    runtimeLoopWork_.reset();
    runtimeLoop_.stop();
    for (auto& thread : threads_) {
        if (thread.get_id() != std::this_thread::get_id()) thread.join();
    }
}

}  // namespace tidewell::platform
