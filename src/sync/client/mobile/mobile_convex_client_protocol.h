#pragma once

#include "sync/client/mobile/callbacks.h"
#include "sync/client/mobile/client_error.h"
#include "sync/client/mobile/subscription_handle.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tidewell::sync {

// The operations of the sync core's call surface, as the application-facing
// client holds it. Everything that crosses is text: arguments by name as JSON
// text, results as compact JSON text, failures as ClientError. A fault that
// is not a ClientError is thrown.
class MobileConvexClientProtocol {
public:
    using Arguments = std::map<std::string, std::string>;

    virtual ~MobileConvexClientProtocol() = default;

    virtual boost::asio::awaitable<std::expected<std::shared_ptr<SubscriptionHandle>, ClientError>> subscribe(
        std::string name, Arguments args, std::shared_ptr<QuerySubscriber> subscriber) = 0;
    virtual boost::asio::awaitable<std::expected<std::string, ClientError>> query(std::string name, Arguments args) = 0;
    virtual boost::asio::awaitable<std::expected<std::string, ClientError>> mutation(std::string name,
                                                                                     Arguments args) = 0;
    virtual boost::asio::awaitable<std::expected<std::string, ClientError>> action(std::string name,
                                                                                   Arguments args) = 0;
    virtual boost::asio::awaitable<std::expected<void, ClientError>> set_auth(std::optional<std::string> token) = 0;
    // No provider: the connection goes on without authentication.
    virtual boost::asio::awaitable<std::expected<void, ClientError>> set_auth_callback(
        std::shared_ptr<AuthTokenProvider> provider) = 0;
};

}  // namespace tidewell::sync
