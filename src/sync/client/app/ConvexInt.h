#pragma once

#include "sync/client/app/ConvexTypeKey.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace tidewell::sync {

template <class V>
concept ConvexIntStorage = std::integral<V> && !std::same_as<V, bool> && sizeof(V) <= 8;

// A record field read from {"$integer": base64 of 8 little-endian bytes}. A V
// narrower than 64 bits keeps the low-order bytes; an unsigned V reads them
// as unsigned.
template <ConvexIntStorage V>
struct ConvexInt {
    V wrappedValue{};

    ConvexInt() = default;
    ConvexInt(V value) : wrappedValue(value) {}

    friend bool operator==(const ConvexInt&, const ConvexInt&) = default;
};

// As ConvexInt, but anything that is not an object (null, a plain number, a
// string, an array) reads as absent. A record reads a missing key as absent
// with `object.optional<OptionalConvexInt<V>>(key, {})`.
template <ConvexIntStorage V>
struct OptionalConvexInt {
    std::optional<V> wrappedValue;

    OptionalConvexInt() = default;
    OptionalConvexInt(std::optional<V> value) : wrappedValue(value) {}

    friend bool operator==(const OptionalConvexInt&, const OptionalConvexInt&) = default;
};

namespace detail {

template <ConvexIntStorage V>
platform::Decoded<V> decodeConvexInteger(const nlohmann::json& object, const platform::CodingPath& path) {
    const auto bytes = decodeTaggedBytes(object, path, ConvexTypeKey::integer, sizeof(V));
    if (!bytes) return std::unexpected(bytes.error());
    std::make_unsigned_t<V> bits = 0;
    for (std::size_t index = sizeof(V); index-- > 0;) {
        bits = static_cast<std::make_unsigned_t<V>>((bits << 8U) | (*bytes)[index]);
    }
    return static_cast<V>(bits);
}

}  // namespace detail
}  // namespace tidewell::sync

namespace tidewell::platform {

template <sync::ConvexIntStorage V>
struct JsonDecoding<sync::ConvexInt<V>> {
    static Decoded<sync::ConvexInt<V>> decode(const nlohmann::json& value, const CodingPath& path) {
        if (!value.is_object()) return std::unexpected(typeMismatchError(path, "an object", value));
        const auto number = sync::detail::decodeConvexInteger<V>(value, path);
        if (!number) return std::unexpected(number.error());
        return sync::ConvexInt<V>(*number);
    }
};

template <sync::ConvexIntStorage V>
struct IsOptional<sync::OptionalConvexInt<V>> : std::true_type {};

template <sync::ConvexIntStorage V>
struct JsonDecoding<sync::OptionalConvexInt<V>> {
    static Decoded<sync::OptionalConvexInt<V>> decode(const nlohmann::json& value, const CodingPath& path) {
        if (!value.is_object()) return sync::OptionalConvexInt<V>();
        const auto number = sync::detail::decodeConvexInteger<V>(value, path);
        if (!number) return std::unexpected(number.error());
        return sync::OptionalConvexInt<V>(*number);
    }
};

}  // namespace tidewell::platform
