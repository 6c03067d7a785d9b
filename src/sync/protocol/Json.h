#pragma once

#include "platform/foundation/JsonText.h"
#include "sync/protocol/ProtocolError.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tidewell::sync {

// Protocol objects keep their keys in insertion order, and assigning to a key
// that is already present replaces its value where it stands.
using Json = nlohmann::ordered_json;

// Text and trees nested deeper than this many arrays and objects are refused:
// the JSON library's reader, writer and copies recurse, so deeper input could
// exhaust the stack. Any message whose values the value reader accepts stays
// well inside it.
inline constexpr std::size_t max_json_nesting_depth = platform::maximumJsonNestingDepth;

// An empty object with room for `members` members. An object's members live
// in a vector whose elements have a constant key, so growing it copies every
// member, nested trees and all.
Json object_with_room(std::size_t members);

// Whether `value` nests deeper than max_json_nesting_depth; measured without
// recursion.
bool nested_too_deep(const Json& value);

// The error for a text or tree that nests too deep.
std::unexpected<ProtocolError> nested_too_deep_error();

// The compact text of a value (no whitespace between tokens); a string that
// is not valid UTF-8, or a value nested too deep, is refused rather than
// written.
ProtocolResult<std::string> to_compact_text(const Json& value);

// Reads exactly one JSON value; whitespace around it is allowed, anything
// else after it is refused, and so is text nested too deep, as soon as the
// reader comes to the level past the limit.
ProtocolResult<Json> parse_json_text(std::string_view text);

// The text without the JSON whitespace (space, tab, line feed, carriage
// return) around it.
std::string_view trim_json_whitespace(std::string_view text);

}  // namespace tidewell::sync
