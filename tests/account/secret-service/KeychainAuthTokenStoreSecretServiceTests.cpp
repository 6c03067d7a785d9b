// Runs under tests/support/with-secret-service.sh: a private session bus with
// an unlocked GNOME Keyring.
#include "account/KeychainAuthTokenStore.h"
#include "platform/security/SecretServiceKeychain.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// Runs against the real Secret Service keyring, so each step sees the item that the previous step
// left. load() gives a result whose value() is std::nullopt when no item matches.
TEST(KeychainAuthTokenStoreSecretService, SavesReplacesLoadsAndDeletesTheToken) {
    const auto keychain = std::make_shared<platform::SecretServiceKeychain>();
    KeychainAuthTokenStore store{keychain, "com.tidewellworks.test.auth", "clerk-session-token"};

    EXPECT_EQ(store.load().value(), std::nullopt);
    ASSERT_TRUE(store.save("token-1"));
    EXPECT_EQ(store.load().value(), "token-1");
    ASSERT_TRUE(store.save("token-2 ü"));
    // Saving the same text a second time must neither fail nor leave a second item. The add with
    // the store's base query below proves this by getting errSecDuplicateItem.
    ASSERT_TRUE(store.save("token-2 ü"));
    EXPECT_EQ(store.load().value(), "token-2 ü");
    EXPECT_EQ(keychain->add(store.baseQuery(), {}, platform::KeychainAccessibility::whenUnlockedThisDeviceOnly),
              platform::errSecDuplicateItem)
        << "one item remains";

    ASSERT_TRUE(store.deleteToken());
    EXPECT_EQ(store.load().value(), std::nullopt);
    // Deleting an item that is already gone still reports success, so deleteToken can be repeated.
    EXPECT_TRUE(store.deleteToken()) << "deleting a missing item succeeds";
}

TEST(KeychainAuthTokenStoreSecretService, AnItemThatIsNotUTF8LoadsAsNoTokenAndIsKept) {
    const auto keychain = std::make_shared<platform::SecretServiceKeychain>();
    KeychainAuthTokenStore store{keychain, "com.tidewellworks.test.auth", "clerk-session-token"};
    // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so these bytes
    // are not valid UTF-8.
    const platform::Data notText{'t', 'o', 'k', 0xc3, 0x28};
    ASSERT_EQ(keychain->add(store.baseQuery(), notText, platform::KeychainAccessibility::whenUnlockedThisDeviceOnly),
              platform::errSecSuccess);

    EXPECT_EQ(store.load().value(), std::nullopt);
    // The failed load leaves the stored bytes exactly as they were added.
    EXPECT_EQ(keychain->copyMatching(store.baseQuery()).data, notText);

    ASSERT_TRUE(store.deleteToken());
}

}  // namespace
}  // namespace tidewell
