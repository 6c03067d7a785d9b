/*
 * Converts a StateVersion to and from JSON. Writing always gives the object form, with the
 * timestamp as counter text from u64_to_string. Reading accepts that object or a three-element
 * array: fields_of gathers the three fields by position, and each is then checked for type and
 * range in order, returning the first error met.
 */
#include "sync/protocol/StateVersion.h"

#include "sync/protocol/CounterText.h"
#include "sync/protocol/JsonFields.h"
#include "sync/protocol/JsonReader.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tidewell::sync {

namespace {

// Both fields_of and to_json index this array, so positions 0, 1 and 2 must stay querySet,
// identity and ts, in the order of the struct's members.
constexpr std::array<std::string_view, 3> field_keys = {"querySet", "identity", "ts"};
constexpr std::string_view expected_shape = "struct StateVersionJson";
constexpr std::string_view expected_elements = "struct StateVersionJson with 3 elements";

// The three fields in order, from either JSON form; every field is present
// and typed only after all three have been read.
ProtocolResult<std::array<const Json*, 3>> fields_of(const Json& value) {
    std::array<const Json*, 3> fields{};
    if (value.is_object()) {
        for (std::size_t index = 0; index < field_keys.size(); ++index) {
            const auto field = required_field(value, field_keys[index]);
            if (!field) return std::unexpected(field.error());
            fields[index] = *field;
        }
        return fields;
    }
    if (value.is_array()) {
        // An array of any other length, such as two elements, fails before any field is read.
        if (value.size() != fields.size())
            return std::unexpected(invalid_length_error(value.size(), expected_elements));
        for (std::size_t index = 0; index < fields.size(); ++index) fields[index] = &value[index];
        return fields;
    }
    return std::unexpected(invalid_type_error(value, expected_shape));
}

}  // namespace

Json StateVersion::to_json() const {
    Json json = Json::object();
    json[field_keys[0]] = query_set;
    json[field_keys[1]] = identity;
    json[field_keys[2]] = u64_to_string(ts.value());
    return json;
}

ProtocolResult<StateVersion> StateVersion::try_from(const Json& value) {
    const auto fields = fields_of(value);
    if (!fields) return std::unexpected(fields.error());
    const auto& [query_set_json, identity_json, ts_json] = *fields;

    const auto query_set = read_u32(*query_set_json);
    if (!query_set) return std::unexpected(query_set.error());
    const auto identity = read_u32(*identity_json);
    if (!identity) return std::unexpected(identity.error());
    // The timestamp travels as text, so it is parsed to an unsigned 64-bit integer first and only
    // then range-checked by Timestamp::try_from, which refuses values from 2^63 up.
    const auto ts_text = read_string(*ts_json);
    if (!ts_text) return std::unexpected(ts_text.error());

    const auto ts_value = string_to_u64(*ts_text);
    if (!ts_value) return std::unexpected(ts_value.error());
    const auto ts = Timestamp::try_from(*ts_value);
    if (!ts) return std::unexpected(ts.error());
    return StateVersion{*query_set, *identity, *ts};
}

}  // namespace tidewell::sync
