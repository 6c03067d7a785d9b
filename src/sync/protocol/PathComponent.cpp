/*
 * Checks whether a text may serve as one path component. It tests the length first, then the
 * allowed characters, then that at least one letter or digit is present, and returns the first
 * rule broken as a protocol error.
 */
#include "sync/protocol/PathComponent.h"

#include "sync/protocol/Utf8.h"

#include <algorithm>

namespace tidewell::sync {

namespace {

constexpr std::size_t max_component_length = 64;

bool is_ascii_alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

ProtocolResult<void> check_valid_path_component(std::string_view text) {
    // The limit counts bytes, not characters: 64 bytes pass and 65 fail.
    if (text.size() > max_component_length) {
        return protocol_error("Path component is too long (" + std::to_string(text.size()) + " > maximum " +
                              std::to_string(max_component_length) +
                              "): " + std::string(utf8_prefix(text, max_component_length)) + "...");
    }
    if (!std::ranges::all_of(text, [](char c) { return c == '.' || c == '_' || is_ascii_alphanumeric(c); })) {
        return protocol_error("Path component " + std::string(text) +
                              " can only contain alphanumeric characters, underscores, or periods.");
    }
    // This runs only after the character check, so a text reaching here holds only '.' and '_' or
    // is empty. Both "._" and the empty text fail here.
    if (std::ranges::none_of(text, is_ascii_alphanumeric)) {
        return protocol_error("Path component " + std::string(text) +
                              " must have at least one alphanumeric character.");
    }
    return {};
}

}  // namespace tidewell::sync
