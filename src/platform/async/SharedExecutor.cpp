/*
 * Hands out an executor of the shared pool's general context, not of its runtime loop.
 */
#include "platform/async/SharedExecutor.h"

#include "platform/async/ThreadPool.h"

namespace tidewell::platform {

boost::asio::any_io_executor sharedExecutor() {
    return ThreadPool::shared().context().get_executor();
}

}  // namespace tidewell::platform
