/*
 * Checks the keys of a parsed protocol object against a table of rules in one pass. It then hands
 * out pointers to the checked values, so callers can convert or move them without checking again.
 * read_keys fills the slots, read_tag picks a variant by its tag string, and the _of and take_
 * helpers rely on those checks having passed.
 */
#include "sync/protocol/ObjectReader.h"

#include "sync/protocol/JsonReader.h"

#include <algorithm>
#include <limits>

namespace tidewell::sync {

namespace {

std::string_view shape_name(JsonShape shape) {
    switch (shape) {
        case JsonShape::any:
            break;
        case JsonShape::string:
            return "a string";
        case JsonShape::boolean:
            return "a boolean";
        case JsonShape::u32:
            return "u32";
        case JsonShape::i64:
            return "i64";
        case JsonShape::array:
        case JsonShape::string_array:
            return "a sequence";
    }
    return "any value";
}

// Parsed text keeps non-negative integers unsigned; built values may hold
// them signed.
bool integer_within(const Json& value, std::int64_t lowest, std::uint64_t highest) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= highest;
    const auto number = value.get<std::int64_t>();
    // The unsigned cast runs only for non-negative numbers. For example, a u32 rule refuses a
    // built -1 by the lowest bound and 4294967296 by the highest.
    return number >= lowest && (number < 0 || static_cast<std::uint64_t>(number) <= highest);
}

ProtocolResult<void> check_shape(const Json& value, const KeyRule& rule) {
    // A rule's own name, e.g. "LogLinesMessage", replaces the shape's name in both type and value
    // errors.
    const auto expected = rule.expected.empty() ? shape_name(rule.shape) : rule.expected;
    const auto check_integer = [&](std::int64_t lowest, std::uint64_t highest) -> ProtocolResult<void> {
        if (!value.is_number_integer()) return std::unexpected(invalid_type_error(value, expected));
        if (!integer_within(value, lowest, highest)) return std::unexpected(invalid_value_error(value, expected));
        return {};
    };
    bool fits = true;
    switch (rule.shape) {
        case JsonShape::any:
            break;
        case JsonShape::string:
            fits = value.is_string();
            break;
        case JsonShape::boolean:
            fits = value.is_boolean();
            break;
        case JsonShape::u32:
            // Integers can fail in two ways: 1.5 gives an invalid-type error and 5000000000 gives
            // an invalid-value error.
            return check_integer(0, std::numeric_limits<std::uint32_t>::max());
        case JsonShape::i64:
            return check_integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
        case JsonShape::array:
            fits = value.is_array();
            break;
        case JsonShape::string_array:
            if (!value.is_array()) return std::unexpected(invalid_type_error(value, expected));
            for (const auto& element : value) {
                // The first non-string element is named with "a string", not the rule's name.
                if (!element.is_string()) return std::unexpected(invalid_type_error(element, "a string"));
            }
            break;
    }
    if (!fits) return std::unexpected(invalid_type_error(value, expected));
    return {};
}

}  // namespace

ProtocolResult<void> read_keys(Json::object_t& object, const KeyRule* rules, Json** slots, std::size_t count) {
    // Keys are visited in the object's order, so the earliest wrong value is the one reported. A
    // key that matches no rule is skipped, and only the first rule with that key is used.
    for (auto& [key, value] : object) {
        for (std::size_t index = 0; index < count; ++index) {
            const auto& rule = rules[index];
            if (rule.key != key) continue;
            // For an optional key, null leaves the slot empty as if the key were missing. For
            // optional_null_kept, null skips the shape check and the slot points at it.
            if (value.is_null() && rule.presence == Presence::optional) break;
            const bool null_allowed = rule.presence == Presence::optional_null_kept;
            if (!(value.is_null() && null_allowed)) {
                if (auto checked = check_shape(value, rule); !checked) return checked;
            }
            // Slots are never cleared here, so the caller must pass them null, as the template
            // does.
            slots[index] = &value;
            break;
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (rules[index].presence == Presence::required && slots[index] == nullptr) {
            return std::unexpected(missing_field_error(rules[index].key));
        }
    }
    return {};
}

ProtocolResult<std::size_t> read_tag(const Json::object_t& object, std::string_view tag_key,
                                     std::initializer_list<std::string_view> variants) {
    const auto tag =
        std::ranges::find(object, tag_key, [](const auto& entry) { return std::string_view(entry.first); });
    if (tag == object.end()) return std::unexpected(missing_field_error(tag_key));
    if (!tag->second.is_string()) return std::unexpected(invalid_type_error(tag->second, "variant identifier"));
    const auto& name = tag->second.get_ref<const std::string&>();
    std::size_t index = 0;
    for (const auto variant : variants) {
        // The index is the name's position in `variants`, e.g. tag "b" among {"a", "b"} gives 1.
        if (variant == name) return index;
        ++index;
    }
    return std::unexpected(unknown_variant_error(name, variants));
}

std::uint32_t u32_of(const Json& value) {
    // No range check is made here; only a value that read_keys accepted as u32 is known to fit.
    return value.get<std::uint32_t>();
}

std::int64_t i64_of(const Json& value) {
    return value.get<std::int64_t>();
}

std::string take_string(Json& value) {
    // The object's string is left moved-from, so each value should be taken once.
    return std::move(value.get_ref<std::string&>());
}

std::optional<std::string> take_optional_string(Json* value) {
    // A null pointer is a key that read_keys found absent.
    if (value == nullptr) return std::nullopt;
    return take_string(*value);
}

std::vector<std::string> take_strings(Json& value) {
    std::vector<std::string> strings;
    strings.reserve(value.size());
    for (auto& element : value) strings.push_back(take_string(element));
    return strings;
}

}  // namespace tidewell::sync
