#pragma once

#include "sync/client/app/ConvexTypeKey.h"

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace tidewell::sync {

template <class V>
concept ConvexFloatStorage = std::same_as<V, double> || std::same_as<V, float>;

// A record field read from {"$float": base64 of a double's 8 little-endian
// bytes} or from a plain JSON number.
template <ConvexFloatStorage V>
struct ConvexFloat {
    V wrappedValue{};

    ConvexFloat() = default;
    ConvexFloat(V value) : wrappedValue(value) {}

    // Compares values as numbers, so NaN equals nothing.
    friend bool operator==(const ConvexFloat&, const ConvexFloat&) = default;
};

// As ConvexFloat, but a value that reads as neither form (null among them) is
// absent. A record reads a missing key as absent with
// `object.optional<OptionalConvexFloat<V>>(key, {})`.
template <ConvexFloatStorage V>
struct OptionalConvexFloat {
    std::optional<V> wrappedValue;

    OptionalConvexFloat() = default;
    OptionalConvexFloat(std::optional<V> value) : wrappedValue(value) {}

    friend bool operator==(const OptionalConvexFloat&, const OptionalConvexFloat&) = default;
};

namespace detail {

template <ConvexFloatStorage V>
platform::Decoded<V> decodeConvexFloat(const nlohmann::json& value, const platform::CodingPath& path) {
    if (value.is_object()) {
        const auto bytes = decodeTaggedBytes(value, path, ConvexTypeKey::float_, 8);
        if (!bytes) return std::unexpected(bytes.error());
        return static_cast<V>(std::bit_cast<double>(*bytes));
    }
    auto number = platform::JsonDecoding<double>::decode(value, path);
    if (!number) return std::unexpected(number.error());
    if (std::fabs(*number) > static_cast<double>(std::numeric_limits<V>::max())) {
        return std::unexpected(platform::dataCorruptedError(path, "Parsed JSON number does not fit in a float."));
    }
    return static_cast<V>(*number);
}

}  // namespace detail
}  // namespace tidewell::sync

namespace tidewell::platform {

template <sync::ConvexFloatStorage V>
struct JsonDecoding<sync::ConvexFloat<V>> {
    static Decoded<sync::ConvexFloat<V>> decode(const nlohmann::json& value, const CodingPath& path) {
        const auto number = sync::detail::decodeConvexFloat<V>(value, path);
        if (!number) return std::unexpected(number.error());
        return sync::ConvexFloat<V>(*number);
    }
};

template <sync::ConvexFloatStorage V>
struct IsOptional<sync::OptionalConvexFloat<V>> : std::true_type {};

template <sync::ConvexFloatStorage V>
struct JsonDecoding<sync::OptionalConvexFloat<V>> {
    static Decoded<sync::OptionalConvexFloat<V>> decode(const nlohmann::json& value, const CodingPath& path) {
        const auto number = sync::detail::decodeConvexFloat<V>(value, path);
        if (number) return sync::OptionalConvexFloat<V>(*number);
        // A tagged object's errors are the caller's; anything else that does
        // not read as a number is absent.
        if (value.is_object()) return std::unexpected(number.error());
        return sync::OptionalConvexFloat<V>();
    }
};

}  // namespace tidewell::platform
