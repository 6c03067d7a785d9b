/*
 * Declares an in-memory keychain for tests whose items, refusals by kind of call, and call log can
 * all be read. Each Keychain call is logged and checked against refusals_ before items_ is
 * consulted.
 */
#pragma once

#include "platform/security/Keychain.h"

#include <map>
#include <utility>
#include <vector>

namespace tidewell::platform {

// Each kind of call, used both as the refusal key and as the entry in the call log.
enum class KeychainCall { copyMatching, add, update, deleteItem };

// A keychain held in memory that records each call and can be told to refuse
// one kind of call with a given code.
class InMemoryKeychain final : public Keychain {
public:
    // Stored per service and account pair; the defaulted equality lets tests compare whole items.
    struct Item {
        Data data;
        KeychainAccessibility accessibility = KeychainAccessibility::whenUnlockedThisDeviceOnly;

        bool operator==(const Item&) const = default;
    };

    KeychainCopyResult copyMatching(const GenericPasswordQuery& query) override;
    KeychainStatus add(const GenericPasswordQuery& query, const Data& data,
                       KeychainAccessibility accessibility) override;
    KeychainStatus update(const GenericPasswordQuery& query, const Data& data) override;
    KeychainStatus deleteItem(const GenericPasswordQuery& query) override;

    // A later refusal for the same kind replaces the earlier status. Refusals stay until
    // stopRefusing clears all of them.
    void refuse(KeychainCall call, KeychainStatus status) { refusals_.insert_or_assign(call, status); }
    void stopRefusing() { refusals_.clear(); }

    // Keys are (service, account) pairs, taken from the queries in that order.
    const std::map<std::pair<std::string, std::string>, Item>& items() const { return items_; }
    void setItem(const GenericPasswordQuery& query, Item item);
    const std::vector<KeychainCall>& calls() const { return calls_; }

private:
    std::optional<KeychainStatus> refusal(KeychainCall call);

    std::map<std::pair<std::string, std::string>, Item> items_;
    std::map<KeychainCall, KeychainStatus> refusals_;
    std::vector<KeychainCall> calls_;
};

}  // namespace tidewell::platform
