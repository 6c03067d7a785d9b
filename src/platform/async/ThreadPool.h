#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <thread>
#include <vector>

namespace tidewell::platform {

// The process's few worker threads, so the number of threads stays the same
// however many runtimes exist. One of them is the runtime loop, which alone
// drives every `Runtime`: a request's many hand-offs within and between
// runtimes stay on that thread, where the other threads' loop would wake one
// thread after another for them, and shared work that blocks (a scan of the
// disk) never holds a connection up. The others run the shared executor's
// work. Started on first use. When statics go, the work in hand finishes and
// every thread is joined, so nothing of ours runs past that; the contexts
// themselves stay, since runtimes released later still hold watches on them.
class ThreadPool final {
public:
    static ThreadPool& shared();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The shared executor's context.
    boost::asio::io_context& context() { return context_; }
    // Run by one thread only.
    boost::asio::io_context& runtimeLoop() { return runtimeLoop_; }
    // Both kinds together.
    std::size_t threadCount() const { return threads_.size(); }

private:
    explicit ThreadPool(std::size_t sharedThreadCount);
    ~ThreadPool() = delete;

    void stopAndJoin();

    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::io_context runtimeLoop_{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> runtimeLoopWork_;
    std::vector<std::thread> threads_;
};

}  // namespace tidewell::platform
