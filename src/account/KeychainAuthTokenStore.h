#pragma once

#include "account/AuthTokenStoring.h"
#include "platform/security/Keychain.h"

#include <memory>

namespace tidewell {

// The token as one generic-password item, its data the token's UTF-8 bytes.
class KeychainAuthTokenStore final : public AuthTokenStoring {
public:
    static constexpr std::string_view appService = "com.tidewellworks.macos.auth";
    static constexpr std::string_view appAccount = "clerk-session-token";

    KeychainAuthTokenStore(std::shared_ptr<platform::Keychain> keychain, std::string service, std::string account)
        : keychain_(std::move(keychain)),
          baseQuery_{std::move(service), std::move(account)} {}

    // An item whose data is not UTF-8 holds no token; it is left in place.
    std::expected<std::optional<std::string>, AuthTokenStoreError> load() const override;
    // Adds the item, or replaces the data of the one that exists, which keeps
    // the accessibility it was added with.
    std::expected<void, AuthTokenStoreError> save(std::string_view token) override;
    std::expected<void, AuthTokenStoreError> deleteToken() override;

    const platform::GenericPasswordQuery& baseQuery() const { return baseQuery_; }

private:
    std::shared_ptr<platform::Keychain> keychain_;
    platform::GenericPasswordQuery baseQuery_;
};

}  // namespace tidewell
