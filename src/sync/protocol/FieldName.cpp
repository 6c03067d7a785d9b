/*
 * Checks a field name against the protocol's rules and reports the first rule it breaks as a
 * protocol error with a readable message.
 */
#include "sync/protocol/FieldName.h"

#include "sync/protocol/Utf8.h"

#include <string>

namespace tidewell::sync {

namespace {

constexpr std::size_t max_field_name_length = 1024;

}  // namespace

ProtocolResult<void> check_valid_field_name(std::string_view text) {
    // An empty name is valid, so neither the reserved-prefix check nor the length check applies to
    // it.
    if (text.empty()) return {};
    if (text.starts_with('$')) {
        return protocol_error("Field name " + std::string(text) + " starts with '$', which is reserved.");
    }
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = next_code_point(text, offset);
        // Rejects control characters below space, DEL (0x7F) and every non-ASCII code point, and
        // the message quotes the offending character.
        if (c < 0x20 || c >= 0x7F) {
            std::string message = "Field name ";
            message += text;
            message += " has invalid character '";
            append_utf8(message, c);
            message += "': Field names can only contain non-control ASCII characters";
            return protocol_error(std::move(message));
        }
    }
    // Length is counted in bytes and checked only after the characters pass, so a long name with a
    // bad character reports the character.
    if (text.size() > max_field_name_length) {
        return protocol_error("Field name is too long (" + std::to_string(text.size()) + " > maximum " +
                              std::to_string(max_field_name_length) + ")");
    }
    return {};
}

bool is_valid_field_name(std::string_view text) {
    return check_valid_field_name(text).has_value();
}

}  // namespace tidewell::sync
