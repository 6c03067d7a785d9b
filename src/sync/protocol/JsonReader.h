#pragma once

#include "sync/protocol/Json.h"

#include <initializer_list>
#include <string_view>

namespace tidewell::sync {

// The JSON reader's errors, worded alike wherever a protocol type is read,
// e.g. "invalid type: string, expected u32". They name the kind of value
// found but never a string's content, which may be a token.
ProtocolError missing_field_error(std::string_view key);
ProtocolError duplicate_field_error(std::string_view key);
ProtocolError invalid_type_error(const Json& found, std::string_view expected);
ProtocolError invalid_value_error(const Json& found, std::string_view expected);
// A tag that names none of `expected`.
ProtocolError unknown_variant_error(std::string_view found, std::initializer_list<std::string_view> expected);

}  // namespace tidewell::sync
