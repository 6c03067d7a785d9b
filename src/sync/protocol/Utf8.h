#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewell::sync {

inline constexpr char32_t replacement_character = U'\uFFFD';

// Decodes the character that starts at `offset` and moves `offset` past it.
// A malformed sequence yields U+FFFD and moves one byte, so a walk over any
// bytes ends and never splits a well-formed character.
char32_t next_code_point(std::string_view text, std::size_t& offset);

void append_utf8(std::string& out, char32_t code_point);

// The bytes as UTF-8, each malformed sequence's bytes replaced one by one by
// U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The longest prefix of at most `max_bytes` bytes that ends on a character
// boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace tidewell::sync
