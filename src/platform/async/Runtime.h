#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstddef>
#include <memory>

namespace tidewell::platform {

// An event loop run by a small pool of threads of its own. Releasing it stops
// the loop, destroys its pending tasks and joins its threads.
class Runtime final {
public:
    explicit Runtime(std::size_t threadCount);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    boost::asio::any_io_executor executor() const;

    // True on one of this runtime's own threads.
    bool runsInThisThread() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace tidewell::platform
