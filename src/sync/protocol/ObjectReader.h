#pragma once

#include "sync/protocol/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::sync {

// What a listed key of a protocol object must hold.
enum class JsonShape { any, string, boolean, u32, i64, array, string_array };

enum class Presence {
    required,
    optional,            // missing or null: absent
    optional_null_kept,  // missing: absent; null is a value like any other
};

struct KeyRule {
    std::string_view key;
    JsonShape shape;
    Presence presence;
    // How a wrong value is named in the error; the shape's own name otherwise.
    std::string_view expected = {};
};

// The log lines that function results and failed queries carry.
inline constexpr KeyRule log_lines_rule{"logLines", JsonShape::string_array, Presence::required, "LogLinesMessage"};

// Reads the listed keys of an object in one pass: a value of the wrong shape
// fails where it is met, other keys are skipped, and then the first missing
// required key in the rules' order fails. Each slot points at the key's value,
// or is null when the key is absent; the values stay in the object, so the
// caller may move them out.
template <std::size_t N>
using KeySlots = std::array<Json*, N>;

ProtocolResult<void> read_keys(Json::object_t& object, const KeyRule* rules, Json** slots, std::size_t count);

template <std::size_t N>
ProtocolResult<KeySlots<N>> read_keys(Json::object_t& object, const std::array<KeyRule, N>& rules) {
    KeySlots<N> slots{};
    if (auto read = read_keys(object, rules.data(), slots.data(), N); !read) return std::unexpected(read.error());
    return slots;
}

// The string under "type" (or another tag key) of an object, checked against
// the names of the variants; returns the index of the name.
ProtocolResult<std::size_t> read_tag(const Json::object_t& object, std::string_view tag_key,
                                     std::initializer_list<std::string_view> variants);

// The values of keys that `read_keys` has checked.
std::uint32_t u32_of(const Json& value);
std::int64_t i64_of(const Json& value);
std::string take_string(Json& value);
std::optional<std::string> take_optional_string(Json* value);
std::vector<std::string> take_strings(Json& value);

}  // namespace tidewell::sync
