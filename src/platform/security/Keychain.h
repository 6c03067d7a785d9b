#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tidewell::platform {

// A keychain call's result code; 0 is success.
using KeychainStatus = std::int32_t;

inline constexpr KeychainStatus errSecSuccess = 0;
inline constexpr KeychainStatus errSecItemNotFound = -25300;
inline constexpr KeychainStatus errSecDuplicateItem = -25299;
// The item or its collection is locked and unlocking it would need the user.
inline constexpr KeychainStatus errSecInteractionNotAllowed = -25308;
inline constexpr KeychainStatus errSecNoDefaultKeychain = -25307;
// The keychain service cannot be reached.
inline constexpr KeychainStatus errSecNotAvailable = -25291;
// The keychain service is there but gave no answer in time (a hung daemon, or
// one waiting for a prompt). The platform has no code of its own for it.
inline constexpr KeychainStatus errSecNoAnswer = -25399;

// The status in words, for the log.
std::string keychainStatusDescription(KeychainStatus status);

// The desktop offers no keychain to keep items in now: no Secret Service
// runs, it has no default collection, that collection is locked, or the
// service does not answer. Common on Linux desktops, and no fault of the item.
inline bool isKeychainUnavailable(KeychainStatus status) {
    return status == errSecNotAvailable || status == errSecNoDefaultKeychain || status == errSecInteractionNotAllowed ||
           status == errSecNoAnswer;
}

// Identifies one generic-password item.
struct GenericPasswordQuery {
    std::string service;
    std::string account;

    bool operator==(const GenericPasswordQuery&) const = default;
};

// When an added item may be read: only while the user's keychain is unlocked,
// and never from another device.
enum class KeychainAccessibility { whenUnlockedThisDeviceOnly };

struct KeychainCopyResult {
    KeychainStatus status = errSecSuccess;
    // The item's data, when the call succeeded and returned any.
    std::optional<Data> data;

    bool operator==(const KeychainCopyResult&) const = default;
};

// The user's keychain of generic passwords. Every call answers synchronously
// and never waits for the user: an item that would need unlocking gives
// `errSecInteractionNotAllowed`.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The data of the first matching item.
    virtual KeychainCopyResult copyMatching(const GenericPasswordQuery& query) = 0;
    // `errSecDuplicateItem` when a matching item exists already.
    virtual KeychainStatus add(const GenericPasswordQuery& query, const Data& data,
                               KeychainAccessibility accessibility) = 0;
    // Replaces the data of the matching item, which keeps its other attributes.
    virtual KeychainStatus update(const GenericPasswordQuery& query, const Data& data) = 0;
    // Removes every matching item.
    virtual KeychainStatus deleteItem(const GenericPasswordQuery& query) = 0;
};

}  // namespace tidewell::platform
