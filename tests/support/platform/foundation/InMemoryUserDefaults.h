#pragma once

#include "platform/foundation/UserDefaults.h"

#include <map>

namespace tidewell::platform {

// Defaults that live only as long as the object; for tests and previews. A test
// can make every change fail as a full or broken disk would.
class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    std::expected<void, StorageError> apply(const std::vector<UserDefaultsChange>& changes) override;

    std::optional<StorageError> failingWrites;

private:
    std::map<std::string, UserDefaultsValue, std::less<>> values_;
};

}  // namespace tidewell::platform
