/*
 * Guards the JSON parser against deep nesting. jsonNestingDepth scans the text once, and
 * parseJsonText parses only text no deeper than the limit, turning parse errors into no value.
 */
#include "platform/foundation/JsonText.h"

#include <algorithm>

namespace tidewell::platform {

// Counts brackets outside strings.
std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char character : text) {
        if (inString) {
            // A backslash makes the next character literal, so in "a\"]" the quote and the bracket
            // both stay inside the string.
            if (escaped) {
                escaped = false;
            } else if (character == '\\') {
                escaped = true;
            } else if (character == '"') {
                inString = false;
            }
            continue;
        }
        switch (character) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                deepest = std::max(deepest, ++depth);
                break;
            case ']':
            case '}':
                // A stray closing bracket cannot take the depth below zero.
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> parseJsonText(std::string_view text, std::size_t maximumDepth) {
    if (jsonNestingDepth(text) > maximumDepth) {
        return std::nullopt;
    }
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tidewell::platform
