#pragma once

#include <boost/asio/io_context.hpp>

namespace tidewell::platform {

// A new descriptor (close-on-exec, the caller's to close) for the epoll
// instance that `context`'s reactor waits on: it reads as ready whenever the
// reactor has events, so another loop can watch it and run the context then.
// Throws boost::system::system_error when there is none to be found.
int duplicateReactorDescriptor(boost::asio::io_context& context);

}  // namespace tidewell::platform
