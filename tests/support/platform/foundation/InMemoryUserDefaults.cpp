/*
 * Serves defaults from a map that is searched by string_view without copying the key. A batch of
 * changes is applied in order: a change with a value sets it, and one without a value erases the
 * key.
 */
#include "support/platform/foundation/InMemoryUserDefaults.h"

namespace tidewell::platform {

std::optional<UserDefaultsValue> InMemoryUserDefaults::value(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::expected<void, StorageError> InMemoryUserDefaults::apply(const std::vector<UserDefaultsChange>& changes) {
    // When failingWrites is set, the whole batch is refused before any change is applied.
    if (failingWrites) return std::unexpected(*failingWrites);
    for (const auto& change : changes) {
        if (change.value) {
            values_.insert_or_assign(change.key, *change.value);
        } else {
            values_.erase(change.key);
        }
    }
    return {};
}

}  // namespace tidewell::platform
