/*
 * Answers keychain calls from a map keyed by service and account. Each call is logged first, and
 * then checked for a refusal set for its kind. A refusal returns its status without touching the
 * items. Otherwise each call returns the keychain's codes for missing and duplicate items. setItem
 * seeds items directly and skips both the log and the refusals.
 */
#include "support/platform/security/InMemoryKeychain.h"

namespace tidewell::platform {
namespace {

std::pair<std::string, std::string> key(const GenericPasswordQuery& query) {
    return {query.service, query.account};
}

}  // namespace

// Every call is logged, refused ones included, before its refusal is looked up.
std::optional<KeychainStatus> InMemoryKeychain::refusal(KeychainCall call) {
    calls_.push_back(call);
    const auto found = refusals_.find(call);
    if (found == refusals_.end()) return std::nullopt;
    return found->second;
}

KeychainCopyResult InMemoryKeychain::copyMatching(const GenericPasswordQuery& query) {
    if (const auto status = refusal(KeychainCall::copyMatching)) return {*status, std::nullopt};
    const auto found = items_.find(key(query));
    if (found == items_.end()) return {errSecItemNotFound, std::nullopt};
    return {errSecSuccess, found->second.data};
}

KeychainStatus InMemoryKeychain::add(const GenericPasswordQuery& query, const Data& data,
                                     KeychainAccessibility accessibility) {
    if (const auto status = refusal(KeychainCall::add)) return *status;
    // try_emplace leaves an existing item alone, so a second add of the same service and account
    // returns errSecDuplicateItem and keeps the first data.
    const auto [position, added] = items_.try_emplace(key(query), Item{data, accessibility});
    return added ? errSecSuccess : errSecDuplicateItem;
}

KeychainStatus InMemoryKeychain::update(const GenericPasswordQuery& query, const Data& data) {
    if (const auto status = refusal(KeychainCall::update)) return *status;
    const auto found = items_.find(key(query));
    if (found == items_.end()) return errSecItemNotFound;
    // Only the data changes; the accessibility given at add is kept.
    found->second.data = data;
    return errSecSuccess;
}

KeychainStatus InMemoryKeychain::deleteItem(const GenericPasswordQuery& query) {
    if (const auto status = refusal(KeychainCall::deleteItem)) return *status;
    return items_.erase(key(query)) > 0 ? errSecSuccess : errSecItemNotFound;
}

void InMemoryKeychain::setItem(const GenericPasswordQuery& query, Item item) {
    items_.insert_or_assign(key(query), std::move(item));
}

}  // namespace tidewell::platform
