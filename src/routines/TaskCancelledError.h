#pragma once

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace tidewell {

// Throws the error a cancelled task ends with on the main actor's runtime.
[[noreturn]] inline void throwTaskCancelled() {
    throw boost::system::system_error(boost::asio::error::operation_aborted);
}

}  // namespace tidewell
