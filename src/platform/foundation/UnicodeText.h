#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform {

// Unicode separators, tab, line feed to carriage return, and next line.
bool isWhitespaceOrNewline(char32_t codePoint);

// Letters, marks and numbers of every script.
bool isAlphanumeric(char32_t codePoint);

// Well-formed UTF-8: no stray, overlong or truncated sequences, no surrogates.
bool isValidUTF8(std::string_view text);

// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::u32string codePoints(std::string_view text);

// Text without the white space and line breaks at both ends (Unicode
// separators, tab, line feed to carriage return, next line).
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// The nearest index at or before `index` that starts a character (or ends
// the text): text cut there keeps no half of a character.
std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t index);

// Unicode lower-casing, independent of the user's locale.
std::string lowercased(std::string_view text);

}  // namespace tidewell::platform
