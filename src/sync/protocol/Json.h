#pragma once

#include "sync/protocol/ProtocolError.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tidewell::sync {

// Protocol objects keep their keys in insertion order, and assigning to a key
// that is already present replaces its value where it stands.
using Json = nlohmann::ordered_json;

// The compact text of a value (no whitespace between tokens); a string that
// is not valid UTF-8 is refused rather than written.
ProtocolResult<std::string> to_compact_text(const Json& value);

// Reads exactly one JSON value; whitespace around it is allowed, anything
// else after it is refused.
ProtocolResult<Json> parse_json_text(std::string_view text);

// The text without the JSON whitespace (space, tab, line feed, carriage
// return) around it.
std::string_view trim_json_whitespace(std::string_view text);

}  // namespace tidewell::sync
