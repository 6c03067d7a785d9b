// Runs under tests/support/with-secret-service.sh: a private session bus with
// an unlocked GNOME Keyring.
#include "platform/security/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

// Copies the characters of text into Data as raw bytes, without a terminating zero.
Data bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class SecretServiceKeychainTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Deletes both items whatever state a test left; the result is ignored because either item
        // may already be gone.
        for (const auto& query : {item, otherAccount}) (void)keychain.deleteItem(query);
    }

    SecretServiceKeychain keychain;
    // Both queries share a service and differ only in account, which lets a test check that
    // accounts are kept apart.
    const GenericPasswordQuery item{"com.tidewellworks.test.auth", "clerk-session-token"};
    const GenericPasswordQuery otherAccount{"com.tidewellworks.test.auth", "another-account"};
};

TEST_F(SecretServiceKeychainTest, AddsCopiesUpdatesAndDeletesAnItemWithItsExactBytes) {
    // The fixture starts with no item, so copying reports not found and returns no data.
    EXPECT_EQ(keychain.copyMatching(item), (KeychainCopyResult{errSecItemNotFound, std::nullopt}));

    ASSERT_EQ(keychain.add(item, bytes("token-1"), KeychainAccessibility::whenUnlockedThisDeviceOnly), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(item), (KeychainCopyResult{errSecSuccess, bytes("token-1")}));
    EXPECT_EQ(keychain.copyMatching(otherAccount).status, errSecItemNotFound);

    // Adding over an existing item is refused as a duplicate and leaves the stored bytes
    // unchanged; only update replaces them.
    EXPECT_EQ(keychain.add(item, bytes("token-2"), KeychainAccessibility::whenUnlockedThisDeviceOnly),
              errSecDuplicateItem);
    EXPECT_EQ(keychain.copyMatching(item).data, bytes("token-1"));
    ASSERT_EQ(keychain.update(item, bytes("token-2")), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(item).data, bytes("token-2"));

    // The bytes include a zero, 0xff and a newline, so the round trip must keep every byte and not
    // stop at the zero.
    const Data notText{'t', 0x00, 0xff, 0xfe, '\n'};
    ASSERT_EQ(keychain.update(item, notText), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(item).data, notText);

    EXPECT_EQ(keychain.deleteItem(item), errSecSuccess);
    EXPECT_EQ(keychain.copyMatching(item).status, errSecItemNotFound);
    // Deleting or updating an item that is gone both report not found.
    EXPECT_EQ(keychain.deleteItem(item), errSecItemNotFound);
    EXPECT_EQ(keychain.update(item, bytes("token-3")), errSecItemNotFound);
}

TEST_F(SecretServiceKeychainTest, ItemsOfOtherAccountsAreLeftAlone) {
    ASSERT_EQ(keychain.add(item, bytes("mine"), KeychainAccessibility::whenUnlockedThisDeviceOnly), errSecSuccess);
    ASSERT_EQ(keychain.add(otherAccount, bytes("theirs"), KeychainAccessibility::whenUnlockedThisDeviceOnly),
              errSecSuccess);

    ASSERT_EQ(keychain.deleteItem(item), errSecSuccess);

    EXPECT_EQ(keychain.copyMatching(otherAccount).data, bytes("theirs"));
}

// Last: nothing here can unlock the collection again without a prompt.
TEST_F(SecretServiceKeychainTest, ALockedCollectionIsRefusedInsteadOfPromptingForItsPassword) {
    ASSERT_EQ(keychain.add(item, bytes("token"), KeychainAccessibility::whenUnlockedThisDeviceOnly), errSecSuccess);
    GError* error = nullptr;
    // Goes around the keychain and uses libsecret directly to lock the default collection that
    // holds the item.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr);
    GList* objects = g_list_append(nullptr, collection);
    // secret_service_lock_sync returns how many objects it locked, so at least 1 means the
    // collection is now locked.
    ASSERT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
    // Frees only the list cell, then drops the references taken on the collection and the service.
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);

    // Every operation on the locked collection reports errSecInteractionNotAllowed rather than
    // asking for a password.
    EXPECT_EQ(keychain.copyMatching(item), (KeychainCopyResult{errSecInteractionNotAllowed, std::nullopt}));
    EXPECT_EQ(keychain.add(otherAccount, bytes("t"), KeychainAccessibility::whenUnlockedThisDeviceOnly),
              errSecInteractionNotAllowed);
    EXPECT_EQ(keychain.update(item, bytes("t")), errSecInteractionNotAllowed);
    EXPECT_EQ(keychain.deleteItem(item), errSecInteractionNotAllowed);
}

}  // namespace
}  // namespace tidewell::platform
