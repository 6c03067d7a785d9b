#pragma once

// Strict decoding of JSON into records: a missing key, a null and a value of
// the wrong type are told apart, and the first failure ends the whole value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/DecodingError.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/RawValue.h"

namespace tidewell::platform {

// Where a value sits in the document. Each level lives on the stack of the
// decoder that reads it, so the text is built only when an error needs it.
class CodingPath final {
public:
    CodingPath() = default;

    CodingPath appending(std::string_view key) const { return CodingPath(this, key, 0, false); }
    CodingPath appending(std::size_t index) const { return CodingPath(this, {}, index, true); }

    std::string text() const;

private:
    CodingPath(const CodingPath* parent, std::string_view key, std::size_t index, bool isIndex)
        : parent_(parent),
          key_(key),
          index_(index),
          isIndex_(isIndex) {}

    const CodingPath* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
};

DecodingError keyNotFoundError(const CodingPath& objectPath, std::string_view key);
DecodingError valueNotFoundError(const CodingPath& path, std::string_view expectedType);
DecodingError typeMismatchError(const CodingPath& path, std::string_view expectedType, const nlohmann::json& found);
DecodingError dataCorruptedError(const CodingPath& path, std::string detail);

// How a type decodes from one JSON value that is not null.
template <class T>
struct JsonDecoding;

// Decodes any value; null is refused unless T is an optional.
template <class T>
Decoded<T> decodeValue(const nlohmann::json& value, const CodingPath& path);

// Reads the fields of one JSON object, in the order they are asked for. After
// the first failure nothing more is read and every read gives an empty value.
class JsonObjectDecoder final {
public:
    JsonObjectDecoder(const nlohmann::json& object, const CodingPath& path) : object_(object), path_(path) {}

    // A missing key or a null is a failure.
    template <class T>
    T required(std::string_view key) {
        if (error_) {
            return T{};
        }
        const nlohmann::json* value = find(key);
        if (value == nullptr) {
            error_ = keyNotFoundError(path_, key);
            return T{};
        }
        return take(decodeValue<T>(*value, path_.appending(key)));
    }

    // A missing key or a null is absent; a value of the wrong type still fails.
    template <class T>
    std::optional<T> optional(std::string_view key) {
        if (error_) {
            return std::nullopt;
        }
        const nlohmann::json* value = find(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return take(decodeValue<std::optional<T>>(*value, path_.appending(key)));
    }

    template <class T>
    T optional(std::string_view key, T absentValue) {
        std::optional<T> value = optional<T>(key);
        return value ? std::move(*value) : std::move(absentValue);
    }

    // Whether the object has the key, even with a null.
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    const std::optional<DecodingError>& error() const { return error_; }

private:
    const nlohmann::json* find(std::string_view key) const;

    template <class T>
    T take(Decoded<T>&& decoded) {
        if (!decoded) {
            error_ = std::move(decoded.error());
            return T{};
        }
        return std::move(*decoded);
    }

    const nlohmann::json& object_;
    const CodingPath& path_;
    std::optional<DecodingError> error_;
};

// A record decodes from an object through `static R fromJsonObject(JsonObjectDecoder&)`.
template <class R>
concept JsonObjectRecord = requires(JsonObjectDecoder& object) {
    { R::fromJsonObject(object) } -> std::same_as<R>;
};

template <>
struct JsonDecoding<std::string> {
    static Decoded<std::string> decode(const nlohmann::json& value, const CodingPath& path);
};

template <>
struct JsonDecoding<bool> {
    static Decoded<bool> decode(const nlohmann::json& value, const CodingPath& path);
};

// A whole number in the signed 64-bit range; 9.0 counts, 9.5 does not.
template <>
struct JsonDecoding<std::int64_t> {
    static Decoded<std::int64_t> decode(const nlohmann::json& value, const CodingPath& path);
};

// A whole number from 0 to 2^64 - 1, written as one: 9.0 does not count,
// since a double cannot hold every such number.
template <>
struct JsonDecoding<std::uint64_t> {
    static Decoded<std::uint64_t> decode(const nlohmann::json& value, const CodingPath& path);
};

template <>
struct JsonDecoding<double> {
    static Decoded<double> decode(const nlohmann::json& value, const CodingPath& path);
};

template <class T>
struct JsonDecoding<std::optional<T>> {
    static Decoded<std::optional<T>> decode(const nlohmann::json& value, const CodingPath& path) {
        if (value.is_null()) {
            return std::optional<T>();
        }
        Decoded<T> decoded = decodeValue<T>(value, path);
        if (!decoded) {
            return std::unexpected(std::move(decoded.error()));
        }
        return std::optional<T>(std::move(*decoded));
    }
};

// One bad element fails the whole list.
template <class T>
struct JsonDecoding<std::vector<T>> {
    static Decoded<std::vector<T>> decode(const nlohmann::json& value, const CodingPath& path) {
        if (!value.is_array()) {
            return std::unexpected(typeMismatchError(path, "an array", value));
        }
        std::vector<T> elements;
        elements.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            Decoded<T> element = decodeValue<T>(value[index], path.appending(index));
            if (!element) {
                return std::unexpected(std::move(element.error()));
            }
            elements.push_back(std::move(*element));
        }
        return elements;
    }
};

// Enumerations match their raw texts exactly, case included.
template <RawValueEnumeration E>
struct JsonDecoding<E> {
    static Decoded<E> decode(const nlohmann::json& value, const CodingPath& path) {
        Decoded<std::string> text = JsonDecoding<std::string>::decode(value, path);
        if (!text) {
            return std::unexpected(std::move(text.error()));
        }
        if (std::optional<E> decoded = fromRawValue(std::type_identity<E>{}, *text)) {
            return *decoded;
        }
        return std::unexpected(dataCorruptedError(path, "Unknown raw value \"" + *text + "\"."));
    }
};

template <JsonObjectRecord R>
struct JsonDecoding<R> {
    static Decoded<R> decode(const nlohmann::json& value, const CodingPath& path) {
        if (!value.is_object()) {
            return std::unexpected(typeMismatchError(path, "an object", value));
        }
        JsonObjectDecoder object(value, path);
        R record = R::fromJsonObject(object);
        if (object.error()) {
            return std::unexpected(*object.error());
        }
        return record;
    }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
Decoded<T> decodeValue(const nlohmann::json& value, const CodingPath& path) {
    if (value.is_null() && !IsOptional<T>::value) {
        return std::unexpected(valueNotFoundError(path, "a value"));
    }
    return JsonDecoding<T>::decode(value, path);
}

template <class T>
Decoded<T> decodeJson(const nlohmann::json& value) {
    return decodeValue<T>(value, CodingPath());
}

// Text that is not JSON, or is nested too deeply, is a data-corrupted failure.
template <class T>
Decoded<T> decodeJsonText(std::string_view text) {
    std::optional<nlohmann::json> value = parseJsonText(text);
    if (!value) {
        return std::unexpected(dataCorruptedError(CodingPath(), "The given data was not valid JSON."));
    }
    return decodeJson<T>(*value);
}

}  // namespace tidewell::platform
