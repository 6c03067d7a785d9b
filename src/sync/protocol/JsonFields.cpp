/*
 * Reads single fields of protocol objects, checking their JSON kind and range, and returns the
 * worded errors from JsonReader instead of throwing.
 */
#include "sync/protocol/JsonFields.h"

#include "sync/protocol/JsonReader.h"

#include <limits>
#include <string>

namespace tidewell::sync {

ProtocolResult<const Json*> required_field(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::unexpected(missing_field_error(key));
    // The pointer refers into `object`, so it is good only while the object lives and its members
    // are not changed.
    return &*found;
}

ProtocolResult<std::uint32_t> read_u32(const Json& value) {
    if (!value.is_number_integer()) return std::unexpected(invalid_type_error(value, "u32"));
    // Parsed text keeps non-negative integers unsigned; built values may hold them signed.
    constexpr auto largest = std::numeric_limits<std::uint32_t>::max();
    // The signed branch needs the `>= 0` test before comparing with the limit. For example, a
    // built -1 fails that test and a parsed 4294967296 fails the unsigned test; both give an
    // invalid-value error, not a type error.
    const bool in_range = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= largest
                              : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= largest;
    if (!in_range) return std::unexpected(invalid_value_error(value, "u32"));
    return value.get<std::uint32_t>();
}

ProtocolResult<std::string_view> read_string(const Json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type_error(value, "a string"));
    // The view refers to the value's own string and must not outlive it.
    return value.get_ref<const std::string&>();
}

ProtocolError invalid_length_error(std::size_t length, std::string_view expected) {
    return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

}  // namespace tidewell::sync
