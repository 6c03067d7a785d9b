/*
 * Validates identifiers, which function names also use. The checks run in a fixed order:
 * emptiness, the first character, the remaining characters, the length, and finally a name made
 * only of underscores. The first check that fails is returned as a protocol error with a readable
 * message.
 */
#include "sync/protocol/Identifier.h"

#include "sync/protocol/Utf8.h"

#include <algorithm>

namespace tidewell::sync {

namespace {

constexpr std::size_t max_identifier_length = 64;

bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

}  // namespace

ProtocolResult<void> check_valid_identifier(std::string_view text) {
    if (text.empty()) return protocol_error("Identifier cannot be empty");
    std::size_t offset = 0;
    const char32_t first = next_code_point(text, offset);
    // A digit is refused only here, in first position, so "9a" fails with the start message while
    // "a9" passes.
    if (first != U'_' && !is_ascii_letter(first)) {
        std::string message = "Invalid first character '";
        append_utf8(message, first);
        message += "' in ";
        message += text;
        message += ": Identifiers must start with an alphabetic character or underscore";
        return protocol_error(std::move(message));
    }
    while (offset < text.size()) {
        const char32_t c = next_code_point(text, offset);
        if (c != U'_' && !is_ascii_letter(c) && !is_ascii_digit(c)) {
            std::string message = "Identifier ";
            message += text;
            message += " has invalid character '";
            append_utf8(message, c);
            message += "': Identifiers can only contain alphanumeric characters or underscores";
            return protocol_error(std::move(message));
        }
    }
    // By this point every byte is ASCII, so the byte count equals the character count, and a
    // 65-character name is rejected.
    if (text.size() > max_identifier_length) {
        return protocol_error("Identifier is too long (" + std::to_string(text.size()) + " > maximum " +
                              std::to_string(max_identifier_length) + ")");
    }
    // Runs last, so "_" and "___" clear every earlier check and are refused only here, while "_a"
    // passes.
    if (std::ranges::all_of(text, [](char c) { return c == '_'; })) {
        return protocol_error("Identifier " + std::string(text) + " cannot have exclusively underscores");
    }
    return {};
}

bool is_valid_identifier(std::string_view text) {
    return check_valid_identifier(text).has_value();
}

}  // namespace tidewell::sync
