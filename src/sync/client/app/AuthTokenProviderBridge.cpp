/*
 * Answers the core's token requests from a mutex-guarded cache. A forced refresh awaits the token
 * source outside the lock and stores only a token it actually yields, so a failure or an empty
 * result leaves the cache unchanged.
 */
#include "sync/client/app/AuthTokenProviderBridge.h"

#include <exception>

namespace tidewell::sync {

boost::asio::awaitable<std::expected<std::optional<std::string>, ClientError>> AuthTokenProviderBridge::fetch_token(
    bool force_refresh) {
    if (force_refresh) {
        std::optional<std::string> fresh;
        try {
            fresh = co_await getValidToken_();
        } catch (...) {
            // Dropped: the core goes on with the token it had.
        }
        if (fresh) setCachedToken(std::move(*fresh));
    }
    // Without a forced refresh, the cached token, possibly none, is returned as is and never as an
    // error.
    co_return cachedToken();
}

std::optional<std::string> AuthTokenProviderBridge::cachedToken() const {
    std::lock_guard lock(mutex_);
    return cachedToken_;
}

void AuthTokenProviderBridge::setCachedToken(std::string token) {
    std::lock_guard lock(mutex_);
    cachedToken_ = std::move(token);
}

}  // namespace tidewell::sync
