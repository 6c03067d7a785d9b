#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <thread>
#include <vector>

namespace tidewell::platform {

// The process's few worker threads: they run the shared executor's work and
// drive every `Runtime`, so the number of threads stays the same however many
// runtimes exist. Started on first use. When statics go, the work in hand
// finishes and every thread is joined, so nothing of ours runs past that; the
// context itself stays, since runtimes released later still hold watches on it.
class ThreadPool final {
public:
    static ThreadPool& shared();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    boost::asio::io_context& context() { return context_; }
    std::size_t threadCount() const { return threads_.size(); }

private:
    explicit ThreadPool(std::size_t threadCount);
    ~ThreadPool() = delete;

    void stopAndJoin();

    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace tidewell::platform
