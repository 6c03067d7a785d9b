#pragma once

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tidewell::sync {

// A user token, none, or the failure's full description.
using FetchedToken = std::expected<std::optional<std::string>, std::string>;

// Where authentication tokens come from; called with whether the token
// must be fetched anew rather than taken from a cache.
using TokenFetcher = std::function<boost::asio::awaitable<FetchedToken>(bool force_refresh)>;

}  // namespace tidewell::sync
