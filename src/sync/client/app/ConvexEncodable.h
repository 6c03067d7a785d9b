#pragma once

#include "platform/foundation/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tidewell::sync {

// Argument values written as JSON text in the Convex value encoding. Every
// overload may throw platform::JsonWritingError (a string that is not UTF-8)
// or, for a map or an array, the first error of a nested value.

// 32- and 64-bit signed integers: {"$integer": base64 of 8 little-endian bytes}.
template <class T>
requires std::signed_integral<T> &&(sizeof(T) == 4 || sizeof(T) == 8) std::string convexEncode(T number);

// Finite floats as JSON numbers in their own precision; infinities and NaN as
// {"$float": base64 of the double's 8 little-endian bytes}.
template <class T>
requires std::same_as<T, double> || std::same_as<T, float> std::string convexEncode(T number);

// Exactly bool: nothing converts to it on the way in.
template <class T>
requires std::same_as<T, bool> std::string convexEncode(T flag);

std::string convexEncode(std::string_view text);

// An absent value is written as null.
template <class T>
std::string convexEncode(const std::optional<T>& value);

// An object whose keys are in ascending order of their NFC-normalised text.
template <class T>
std::string convexEncode(const std::map<std::string, T>& members);

// An array in element order.
template <class T>
std::string convexEncode(const std::vector<T>& elements);

template <class T>
concept ConvexEncodable = requires(const T& value) {
    { convexEncode(value) } -> std::same_as<std::string>;
};

// Any encodable value behind one type, for argument maps that mix kinds.
class AnyConvexEncodable final {
public:
    template <ConvexEncodable T>
    requires(!std::same_as<T, AnyConvexEncodable>) AnyConvexEncodable(T value)
        : value_(std::make_shared<Model<T>>(std::move(value))) {}

    // A string literal is text, never a pointer that converts to a boolean.
    AnyConvexEncodable(const char* text) : AnyConvexEncodable(std::string(text)) {}

    std::string convexEncode() const { return value_->encode(); }

    // Found only for an AnyConvexEncodable itself, never through a conversion.
    template <std::same_as<AnyConvexEncodable> Self>
    friend std::string convexEncode(const Self& value) {
        return value.convexEncode();
    }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual std::string encode() const = 0;
    };
    template <class T>
    struct Model final : Concept {
        explicit Model(T held) : value(std::move(held)) {}
        std::string encode() const override { return sync::convexEncode(value); }
        T value;
    };

    std::shared_ptr<const Concept> value_;
};

namespace detail {
std::string encode_integer(std::int64_t number);
std::string encode_non_finite_float(double number);
// The text by which object keys are ordered: the key in NFC.
std::string canonical_key_order_text(std::string_view key);
}  // namespace detail

template <class T>
requires std::signed_integral<T> &&(sizeof(T) == 4 || sizeof(T) == 8) std::string convexEncode(T number) {
    return detail::encode_integer(static_cast<std::int64_t>(number));
}

template <class T>
requires std::same_as<T, double> || std::same_as<T, float> std::string convexEncode(T number) {
    if (!std::isfinite(number)) return detail::encode_non_finite_float(static_cast<double>(number));
    return platform::jsonNumberText(number);
}

template <class T>
requires std::same_as<T, bool> std::string convexEncode(T flag) {
    return flag ? "true" : "false";
}

template <class T>
std::string convexEncode(const std::optional<T>& value) {
    return value ? convexEncode(*value) : std::string("null");
}

template <class T>
std::string convexEncode(const std::map<std::string, T>& members) {
    struct Member {
        std::string order_text;
        const std::string* key;
        const T* value;
    };
    std::vector<Member> ordered;
    ordered.reserve(members.size());
    for (const auto& [key, value] : members) ordered.push_back({detail::canonical_key_order_text(key), &key, &value});
    // Stable, so keys with one canonical form keep their byte order.
    std::ranges::stable_sort(ordered, {}, &Member::order_text);

    std::string text = "{";
    for (const Member& member : ordered) {
        if (text.size() > 1) text += ',';
        text += platform::jsonStringText(*member.key);
        text += ':';
        text += convexEncode(*member.value);
    }
    return text + '}';
}

template <class T>
std::string convexEncode(const std::vector<T>& elements) {
    std::string text = "[";
    for (const T& element : elements) {
        if (text.size() > 1) text += ',';
        text += convexEncode(element);
    }
    return text + ']';
}

}  // namespace tidewell::sync
