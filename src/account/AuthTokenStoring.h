#pragma once

#include "platform/security/Keychain.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

// A keychain failure with the code the keychain returned.
struct AuthTokenStoreError {
    enum class Kind { keychainReadFailed, keychainSaveFailed, keychainDeleteFailed };

    Kind kind;
    platform::KeychainStatus status;

    bool operator==(const AuthTokenStoreError&) const = default;
};

// Where the sign-in token's raw text survives a restart.
class AuthTokenStoring {
public:
    virtual ~AuthTokenStoring() = default;

    // Nothing when no token is stored.
    virtual std::expected<std::optional<std::string>, AuthTokenStoreError> load() const = 0;
    virtual std::expected<void, AuthTokenStoreError> save(std::string_view token) = 0;
    // Succeeds when no token is stored.
    virtual std::expected<void, AuthTokenStoreError> deleteToken() = 0;
};

}  // namespace tidewell
