/*
 * Stores the auth token through the keychain wrapper and maps its status codes onto
 * AuthTokenStoreError kinds. An item that is absent, has no data or is not valid UTF-8 loads as no
 * token rather than as an error.
 */
#include "account/KeychainAuthTokenStore.h"

#include "platform/foundation/UnicodeText.h"

namespace tidewell {

std::expected<std::optional<std::string>, AuthTokenStoreError> KeychainAuthTokenStore::load() const {
    auto [status, data] = keychain_->copyMatching(baseQuery_);
    if (status == platform::errSecItemNotFound) return std::nullopt;
    if (status != platform::errSecSuccess) {
        return std::unexpected(AuthTokenStoreError{AuthTokenStoreError::Kind::keychainReadFailed, status});
    }
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    if (!platform::isValidUTF8(text)) return std::nullopt;
    return text;
}

std::expected<void, AuthTokenStoreError> KeychainAuthTokenStore::save(std::string_view token) {
    const platform::Data data(token.begin(), token.end());
    const auto added = keychain_->add(baseQuery_, data, platform::KeychainAccessibility::whenUnlockedThisDeviceOnly);
    if (added == platform::errSecSuccess) return {};
    // A duplicate means the item already exists, so its data is updated in place; any other add
    // failure is reported with the add's own status.
    const auto status = added == platform::errSecDuplicateItem ? keychain_->update(baseQuery_, data) : added;
    if (status == platform::errSecSuccess) return {};
    return std::unexpected(AuthTokenStoreError{AuthTokenStoreError::Kind::keychainSaveFailed, status});
}

std::expected<void, AuthTokenStoreError> KeychainAuthTokenStore::deleteToken() {
    const auto status = keychain_->deleteItem(baseQuery_);
    // Deleting an item that is not there counts as success, so a second delete also succeeds.
    if (status == platform::errSecSuccess || status == platform::errSecItemNotFound) return {};
    return std::unexpected(AuthTokenStoreError{AuthTokenStoreError::Kind::keychainDeleteFailed, status});
}

}  // namespace tidewell
