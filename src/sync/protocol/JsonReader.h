#pragma once

#include "sync/protocol/Json.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tidewell::sync {

// The reader's descriptions of a JSON value that does not fit where it was
// found, e.g. `invalid type: string "a", expected u32`.
ProtocolError invalid_type(const Json& found, std::string_view expected);
ProtocolError invalid_value(const Json& found, std::string_view expected);
ProtocolError missing_field(std::string_view key);
ProtocolError duplicate_field(std::string_view key);
ProtocolError unknown_variant(std::string_view found, std::initializer_list<std::string_view> expected);

}  // namespace tidewell::sync
