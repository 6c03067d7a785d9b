/*
 * Turns JSON values into typed results, or into an error that says where the failure is. Scalars
 * decode through the JsonDecoding specializations here, and each failure is built by one of the
 * four error helpers. CodingPath assembles its path text only at that point, by walking its parent
 * links. JsonObjectDecoder looks fields up through find, which needs object_ to hold an object;
 * the record decoding in the header checks this first.
 */
#include "platform/foundation/JsonDecoder.h"

#include <cmath>
#include <limits>

namespace tidewell::platform {

std::string CodingPath::text() const {
    std::vector<const CodingPath*> levels;
    // The root has no parent and adds nothing. A path of key "items", index 2 and key "name"
    // collects three levels, which are reversed below into "items[2].name"; an index at the start
    // gives "[0]" with no leading dot.
    for (const CodingPath* level = this; level->parent_ != nullptr; level = level->parent_) {
        levels.push_back(level);
    }
    std::string text;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if ((*level)->isIndex_) {
            text += '[';
            text += std::to_string((*level)->index_);
            text += ']';
        } else {
            if (!text.empty()) {
                text += '.';
            }
            text += (*level)->key_;
        }
    }
    return text;
}

namespace {

std::string jsonTypeName(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            break;
    }
    // Binary and discarded values share this generic name.
    return "an unsupported value";
}

}  // namespace

DecodingError keyNotFoundError(const CodingPath& objectPath, std::string_view key) {
    // The path names the missing key itself, so the error points at where the value was expected.
    return {DecodingError::Kind::keyNotFound, objectPath.appending(key).text(),
            "No value associated with key \"" + std::string(key) + "\"."};
}

DecodingError valueNotFoundError(const CodingPath& path, std::string_view expectedType) {
    return {DecodingError::Kind::valueNotFound, path.text(),
            "Expected " + std::string(expectedType) + " but found null instead."};
}

DecodingError typeMismatchError(const CodingPath& path, std::string_view expectedType, const nlohmann::json& found) {
    return {DecodingError::Kind::typeMismatch, path.text(),
            "Expected to decode " + std::string(expectedType) + " but found " + jsonTypeName(found) + " instead."};
}

DecodingError dataCorruptedError(const CodingPath& path, std::string detail) {
    return {DecodingError::Kind::dataCorrupted, path.text(), std::move(detail)};
}

const nlohmann::json* JsonObjectDecoder::find(std::string_view key) const {
    // get_ref throws when the value is not an object; callers build the decoder only around an
    // object.
    const auto& fields = object_.get_ref<const nlohmann::json::object_t&>();
    auto field = fields.find(key);
    return field == fields.end() ? nullptr : &field->second;
}

Decoded<std::string> JsonDecoding<std::string>::decode(const nlohmann::json& value, const CodingPath& path) {
    if (!value.is_string()) {
        return std::unexpected(typeMismatchError(path, "a string", value));
    }
    return value.get_ref<const std::string&>();
}

Decoded<bool> JsonDecoding<bool>::decode(const nlohmann::json& value, const CodingPath& path) {
    if (!value.is_boolean()) {
        return std::unexpected(typeMismatchError(path, "a boolean", value));
    }
    return value.get<bool>();
}

Decoded<std::int64_t> JsonDecoding<std::int64_t>::decode(const nlohmann::json& value, const CodingPath& path) {
    // A number outside the type's range is data corruption, not a type mismatch, because the JSON
    // type was right.
    const auto notAnInteger = [&] {
        return std::unexpected(dataCorruptedError(
            path, "Parsed JSON number " + value.dump() + " is not a whole number in the 64-bit range."));
    };
    switch (value.type()) {
        case nlohmann::json::value_t::number_integer:
            return value.get<std::int64_t>();
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            // 2^63 arrives as unsigned and is one past the largest int64, so it is refused.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return notAnInteger();
            }
            return static_cast<std::int64_t>(number);
        }
        case nlohmann::json::value_t::number_float: {
            // 2^63 is exact as a double; every double below it converts without loss.
            constexpr double limit = 9223372036854775808.0;
            const auto number = value.get<double>();
            // 9.0 passes and becomes 9, 9.5 fails the trunc test, and 9.3e18 fails the upper
            // bound. The bound is exclusive because 2^63 itself would not fit, while -2^63 fits
            // exactly.
            if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit) {
                return notAnInteger();
            }
            return static_cast<std::int64_t>(number);
        }
        default:
            return std::unexpected(typeMismatchError(path, "a whole number", value));
    }
}

Decoded<std::uint64_t> JsonDecoding<std::uint64_t>::decode(const nlohmann::json& value, const CodingPath& path) {
    const auto notACount = [&] {
        return std::unexpected(dataCorruptedError(
            path, "Parsed JSON number " + value.dump() + " is not a whole number from 0 to 2^64 - 1."));
    };
    switch (value.type()) {
        case nlohmann::json::value_t::number_unsigned:
            return value.get<std::uint64_t>();
        case nlohmann::json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            if (number < 0) {
                return notACount();
            }
            return static_cast<std::uint64_t>(number);
        }
        case nlohmann::json::value_t::number_float:
            // Even 9.0 is refused: a double past 2^53 may not hold the number that was written, so
            // floating point never counts.
            return notACount();
        default:
            return std::unexpected(typeMismatchError(path, "a whole number", value));
    }
}

Decoded<double> JsonDecoding<double>::decode(const nlohmann::json& value, const CodingPath& path) {
    if (!value.is_number()) {
        return std::unexpected(typeMismatchError(path, "a number", value));
    }
    const auto number = value.get<double>();
    // An infinite or NaN value is refused as data corruption.
    if (!std::isfinite(number)) {
        return std::unexpected(dataCorruptedError(path, "Parsed JSON number does not fit in a double."));
    }
    return number;
}

}  // namespace tidewell::platform
