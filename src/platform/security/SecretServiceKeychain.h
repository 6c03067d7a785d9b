#pragma once

#include "platform/security/Keychain.h"

namespace tidewell::platform {

// The user's keychain on Linux: items of the Secret Service (GNOME Keyring,
// KWallet) on the session bus, added to its default collection. Items of this
// collection are readable only while it is unlocked, which the desktop does at
// log-in; a locked item or collection is refused rather than unlocked, since
// that would wait for the user's password. The service offers no
// per-device binding: the collection never leaves this computer anyway.
class SecretServiceKeychain final : public Keychain {
public:
    KeychainCopyResult copyMatching(const GenericPasswordQuery& query) override;
    KeychainStatus add(const GenericPasswordQuery& query, const Data& data,
                       KeychainAccessibility accessibility) override;
    KeychainStatus update(const GenericPasswordQuery& query, const Data& data) override;
    KeychainStatus deleteItem(const GenericPasswordQuery& query) override;
};

}  // namespace tidewell::platform
