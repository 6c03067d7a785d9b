#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tidewell::platform {

// Deep enough for every document the app reads; shallow enough that copying or
// comparing a parsed value (both recursive) can never exhaust the stack.
inline constexpr std::size_t maximumJsonNestingDepth = 128;

// The deepest nesting of arrays and objects in JSON text, measured without
// building a tree (and so without recursion). Exact for well-formed text;
// anything else fails to parse anyway.
std::size_t jsonNestingDepth(std::string_view text);

// Parses JSON text from outside the process. Malformed text, and text nested
// deeper than `maximumDepth` arrays and objects, give no value.
std::optional<nlohmann::json> parseJsonText(std::string_view text, std::size_t maximumDepth = maximumJsonNestingDepth);

}  // namespace tidewell::platform
