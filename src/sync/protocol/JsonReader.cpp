/*
 * Words the reader's errors in one fixed form. A found value is named by its kind, plus the value
 * itself for booleans and numbers, but never a string's content.
 */
#include "sync/protocol/JsonReader.h"

#include "sync/protocol/DiagnosticWriter.h"

#include <fmt/format.h>

#include <string>

namespace tidewell::sync {

namespace {

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            // Signed and unsigned integers read alike, so the message does not depend on how the
            // number was stored.
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float:
            // The float is shown in the library's own text, e.g. 1.5 gives "floating point `1.5`".
            return fmt::format("floating point `{}`", value.dump());
        case Json::value_t::string:
            return "string";
        case Json::value_t::array:
            return "array";
        case Json::value_t::object:
            return "object";
        case Json::value_t::binary:
            return "binary data";
        case Json::value_t::discarded:
            // Leaving the switch through the common return keeps every enumerator handled and the
            // function always returning.
            break;
    }
    return "discarded value";
}

}  // namespace

ProtocolError missing_field_error(std::string_view key) {
    return {fmt::format("missing field `{}`", key)};
}

ProtocolError duplicate_field_error(std::string_view key) {
    return {fmt::format("duplicate field `{}`", key)};
}

ProtocolError invalid_type_error(const Json& found, std::string_view expected) {
    return {fmt::format("invalid type: {}, expected {}", describe(found), expected)};
}

ProtocolError invalid_value_error(const Json& found, std::string_view expected) {
    return {fmt::format("invalid value: {}, expected {}", describe(found), expected)};
}

ProtocolError unknown_variant_error(std::string_view found, std::initializer_list<std::string_view> expected) {
    // The tag is shown escaped so that the message stays on one line.
    std::string message = "unknown variant ";
    append_quoted(message, found);
    message += ", expected one of ";
    // The flag keeps the separator off the first name. For example, tag x with expected {"a", "b"}
    // gives "unknown variant " plus the quoted x, then ", expected one of `a`, `b`".
    bool first = true;
    for (const auto name : expected) {
        message += fmt::format("{}`{}`", first ? "" : ", ", name);
        first = false;
    }
    return {std::move(message)};
}

}  // namespace tidewell::sync
