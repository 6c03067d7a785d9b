#include "platform/async/SharedExecutor.h"

#include "platform/async/Runtime.h"

#include <algorithm>
#include <thread>

namespace tidewell::platform {

boost::asio::any_io_executor sharedExecutor() {
    static Runtime runtime(std::max(2U, std::thread::hardware_concurrency()));
    return runtime.executor();
}

}  // namespace tidewell::platform
