#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/StorageError.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewell::platform {

using UserDefaultsValue = std::variant<bool, std::int64_t, double, std::string, Data>;

// One change to the defaults: a new value for the key, or no value to remove it.
struct UserDefaultsChange {
    std::string key;
    std::optional<UserDefaultsValue> value;
};

// The user's persistent preferences: values by key. Changes report whether they
// were stored; a change that could not be stored leaves every value as it was.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<UserDefaultsValue> value(std::string_view key) const = 0;

    // All of the changes are stored, or none.
    virtual std::expected<void, StorageError> apply(const std::vector<UserDefaultsChange>& changes) = 0;

    std::expected<void, StorageError> set(std::string key, UserDefaultsValue value) {
        return apply({{std::move(key), std::move(value)}});
    }
    std::expected<void, StorageError> remove(std::string key) { return apply({{std::move(key), std::nullopt}}); }

    // Typed reads: a value of another type counts as no value; a number is
    // either an integer or a double.
    std::optional<Data> data(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
};

}  // namespace tidewell::platform
