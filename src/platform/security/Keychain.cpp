/*
 * Turns keychain status codes into log text: fixed wording for each known code, and the number
 * itself for any other.
 */
#include "platform/security/Keychain.h"

#include <fmt/format.h>

namespace tidewell::platform {

std::string keychainStatusDescription(KeychainStatus status) {
    switch (status) {
        case errSecSuccess:
            return "done";
        case errSecItemNotFound:
            return "no such item in the keyring";
        case errSecDuplicateItem:
            return "the item is in the keyring already";
        case errSecInteractionNotAllowed:
            return "the keyring is locked";
        case errSecNoDefaultKeychain:
            return "the keyring has no default collection";
        case errSecNotAvailable:
            return "no Secret Service keyring runs on the session bus";
        case errSecNoAnswer:
            return "the keyring did not answer in time";
        // Any other code keeps its number, so -1 logs as "the keyring refused (status -1)".
        default:
            return fmt::format("the keyring refused (status {})", status);
    }
}

}  // namespace tidewell::platform
