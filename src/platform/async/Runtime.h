#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <memory>

namespace tidewell::platform {

// An event loop of its own (its own tasks, timers and sockets), run by the
// thread pool's runtime loop whenever it has work: it keeps no thread of its
// own.
// Releasing it stops the loop and destroys its pending tasks; released from
// one of its own tasks, it does so once that task's turn has ended.
class Runtime final {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    boost::asio::any_io_executor executor() const;

    // True while this thread runs one of this runtime's tasks.
    bool runsInThisThread() const;

    struct Loop;

private:
    std::shared_ptr<Loop> loop_;
};

// A strand over `executor`. Over a runtime's executor it is one that an
// any_io_executor holds without a copy on the heap.
boost::asio::any_io_executor makeStrand(const boost::asio::any_io_executor& executor);

}  // namespace tidewell::platform
