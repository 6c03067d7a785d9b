#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace tidewell::platform {

// The process's shared concurrent executor, on the shared thread pool. Work
// that must leave its caller's thread, and needs no order of its own, runs
// here.
boost::asio::any_io_executor sharedExecutor();

}  // namespace tidewell::platform
