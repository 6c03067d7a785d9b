/*
 * Runs KeychainAuthTokenStore against an in-memory keychain that records every call and can be
 * told to refuse one kind of call. The tests cover the save, load and delete round trip, and the
 * add-then-update sequence a save uses. They check that unreadable bytes are kept, and that each
 * refused call surfaces its status unchanged as an error tied to the operation that met it.
 */
#include "account/KeychainAuthTokenStore.h"

#include "support/platform/security/InMemoryKeychain.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using platform::InMemoryKeychain;
using platform::KeychainCall;
using Kind = AuthTokenStoreError::Kind;

// Turns text into raw keychain bytes, so expectations compare exactly what the fake holds.
platform::Data bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class KeychainAuthTokenStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    KeychainAuthTokenStore store{keychain, "com.tidewellworks.macos.auth", "clerk-session-token"};
    // The same service and account pair the store was built with, so tests can read and seed the
    // item directly.
    platform::GenericPasswordQuery item{"com.tidewellworks.macos.auth", "clerk-session-token"};

    // Reads the raw bytes from the fake without going through the store, so a test can see that a
    // failed load left the item untouched.
    std::optional<platform::Data> stored() const {
        const auto found = keychain->items().find({item.service, item.account});
        if (found == keychain->items().end()) return std::nullopt;
        return found->second.data;
    }
};

TEST_F(KeychainAuthTokenStoreTest, SavesLoadsAndDeletesOneGenericPasswordItem) {
    EXPECT_EQ(store.baseQuery(), item);
    // An absent item is a successful load holding no token, not an error.
    EXPECT_EQ(store.load().value(), std::nullopt);

    ASSERT_TRUE(store.save("token-1"));
    EXPECT_EQ(keychain->items().size(), 1u);
    EXPECT_EQ(keychain->items().begin()->second,
              (InMemoryKeychain::Item{bytes("token-1"), platform::KeychainAccessibility::whenUnlockedThisDeviceOnly}));
    EXPECT_EQ(store.load().value(), "token-1");

    ASSERT_TRUE(store.deleteToken());
    EXPECT_TRUE(keychain->items().empty());
    EXPECT_EQ(store.load().value(), std::nullopt);
    EXPECT_TRUE(store.deleteToken()) << "deleting a missing item succeeds";
}

TEST_F(KeychainAuthTokenStoreTest, SavingOverAnItemAddsThenUpdatesItInPlace) {
    ASSERT_TRUE(store.save("token-1"));
    ASSERT_TRUE(store.save("token-2"));
    ASSERT_TRUE(store.save("token-2"));

    // Every save tries add first. The first save's add succeeds. On each later save the add fails
    // because the item exists, and the save falls back to update, giving five calls for three
    // saves.
    EXPECT_EQ(keychain->calls(), (std::vector<KeychainCall>{KeychainCall::add, KeychainCall::add, KeychainCall::update,
                                                            KeychainCall::add, KeychainCall::update}));
    EXPECT_EQ(keychain->items().size(), 1u);
    EXPECT_EQ(store.load().value(), "token-2");
}

TEST_F(KeychainAuthTokenStoreTest, AnItemThatIsNotUTF8HoldsNoTokenAndIsKept) {
    // Seeds the item behind the store's back with bytes the store cannot read as text.
    keychain->setItem(item, {bytes("tok\xff\xfe"), platform::KeychainAccessibility::whenUnlockedThisDeviceOnly});

    EXPECT_EQ(store.load().value(), std::nullopt);
    EXPECT_EQ(stored(), bytes("tok\xff\xfe"));
}

TEST_F(KeychainAuthTokenStoreTest, RefusalsSurfaceTheirExactCodeInTheOperationThatMetThem) {
    struct Case {
        KeychainCall refused;
        platform::KeychainStatus status;
        std::function<std::optional<AuthTokenStoreError>(KeychainAuthTokenStore&)> operation;
        AuthTokenStoreError expected;
    };
    // Reduces a result to its error, or nullopt on success, so load, save and delete results
    // compare the same way.
    const auto errorOf = [](const auto& result) -> std::optional<AuthTokenStoreError> {
        if (result) return std::nullopt;
        return result.error();
    };
    // Each expected error pairs the operation's kind with the exact status the keychain returned.
    // That status is passed through even where its usual meaning does not fit the call, as with a
    // duplicate-item status on a read.
    const std::vector<Case> cases{
        {KeychainCall::copyMatching,
         platform::errSecInteractionNotAllowed,
         [&](auto& tokenStore) { return errorOf(tokenStore.load()); },
         {Kind::keychainReadFailed, -25308}},
        {KeychainCall::copyMatching,
         platform::errSecDuplicateItem,
         [&](auto& tokenStore) { return errorOf(tokenStore.load()); },
         {Kind::keychainReadFailed, -25299}},
        {KeychainCall::add,
         platform::errSecNotAvailable,
         [&](auto& tokenStore) { return errorOf(tokenStore.save("t")); },
         {Kind::keychainSaveFailed, -25291}},
        {KeychainCall::add,
         platform::errSecItemNotFound,
         [&](auto& tokenStore) { return errorOf(tokenStore.save("t")); },
         {Kind::keychainSaveFailed, -25300}},
        {KeychainCall::update,
         -34018,
         [&](auto& tokenStore) { return errorOf(tokenStore.save("t")); },
         {Kind::keychainSaveFailed, -34018}},
        {KeychainCall::deleteItem,
         platform::errSecInteractionNotAllowed,
         [&](auto& tokenStore) { return errorOf(tokenStore.deleteToken()); },
         {Kind::keychainDeleteFailed, -25308}},
    };
    // Each case gets a fresh keychain seeded with "old", so the check after the call shows that a
    // refused call changed nothing.
    for (const auto& [refused, status, operation, expected] : cases) {
        auto refusingKeychain = std::make_shared<InMemoryKeychain>();
        refusingKeychain->setItem(item, {bytes("old"), platform::KeychainAccessibility::whenUnlockedThisDeviceOnly});
        refusingKeychain->refuse(refused, status);
        KeychainAuthTokenStore refusing{refusingKeychain, item.service, item.account};

        EXPECT_EQ(operation(refusing), expected) << status;
        EXPECT_EQ(refusingKeychain->items().begin()->second.data, bytes("old")) << status;
    }
}

}  // namespace
}  // namespace tidewell
