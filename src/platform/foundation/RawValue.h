#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace tidewell::platform {

// An enumeration with wire texts: its namespace offers `rawValue(E)` and
// `fromRawValue(std::type_identity<E>, std::string_view)`, found by lookup in
// the enumeration's namespace.
template <class E>
concept RawValueEnumeration = std::is_enum_v<E> && requires(E value, std::string_view text) {
    { rawValue(value) } -> std::convertible_to<std::string_view>;
    { fromRawValue(std::type_identity<E>{}, text) } -> std::same_as<std::optional<E>>;
};

// The case whose raw value is exactly `text` (case-sensitive).
template <class E>
std::optional<E> caseWithRawValue(std::span<const E> cases, std::string_view text) {
    for (E candidate : cases) {
        if (rawValue(candidate) == text) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Whether `text` is exactly the raw value of one of E's cases.
template <RawValueEnumeration E>
bool isRawValue(std::string_view text) {
    return fromRawValue(std::type_identity<E>{}, text).has_value();
}

}  // namespace tidewell::platform
