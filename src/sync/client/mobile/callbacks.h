#pragma once

#include "sync/client/mobile/client_error.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>

namespace tidewell::sync {

// Defined with the connection manager (Connected = 0, Connecting = 1).
enum class WebSocketState;

// Implemented by the application-facing client; the core holds them shared
// and calls them from its runtime's threads.

class QuerySubscriber {
public:
    virtual ~QuerySubscriber() = default;
    // `value` is the compact JSON text of the new result.
    virtual void on_update(std::string value) = 0;
    // `value` is the JSON text of an application error's data, when there is one.
    virtual void on_error(std::string message, std::optional<std::string> value) = 0;
    // The server kept refusing the connection's identity, so the query cannot
    // answer for it; `message` gives the server's reason.
    virtual void on_auth_error(std::string message) = 0;
};

class WebSocketStateSubscriber {
public:
    virtual ~WebSocketStateSubscriber() = default;
    virtual void on_state_change(WebSocketState state) = 0;
};

class AuthTokenProvider {
public:
    virtual ~AuthTokenProvider() = default;
    virtual boost::asio::awaitable<std::expected<std::optional<std::string>, ClientError>> fetch_token(
        bool force_refresh) = 0;
};

}  // namespace tidewell::sync
