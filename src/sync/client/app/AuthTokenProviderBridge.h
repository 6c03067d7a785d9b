#pragma once

#include "sync/client/mobile/callbacks.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tidewell::sync {

// The token source the core asks whenever it authenticates. It never fails:
// a refresh that fails or yields nothing keeps the token it had.
class AuthTokenProviderBridge final : public AuthTokenProvider {
public:
    // May throw.
    using TokenSource = std::function<boost::asio::awaitable<std::optional<std::string>>()>;

    AuthTokenProviderBridge(std::optional<std::string> cachedToken, TokenSource getValidToken)
        : cachedToken_(std::move(cachedToken)),
          getValidToken_(std::move(getValidToken)) {}

    boost::asio::awaitable<std::expected<std::optional<std::string>, ClientError>> fetch_token(
        bool force_refresh) override;

    std::optional<std::string> cachedToken() const;
    void setCachedToken(std::string token);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> cachedToken_;
    // Awaited without the lock, so other calls may run meanwhile.
    const TokenSource getValidToken_;
};

}  // namespace tidewell::sync
