#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tidewell::platform {

// Completes an awaited operation with its error among the results rather than
// throwing it.
inline constexpr auto useTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace tidewell::platform
