/*
 * Decodes and encodes UTF-8 through ICU's macros and builds two helpers on them: a lossy converter
 * and a truncation that stops on a character boundary. Both walk the text with next_code_point, so
 * each malformed byte is consumed on its own.
 */
#include "sync/protocol/Utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace tidewell::sync {

char32_t next_code_point(std::string_view text, std::size_t& offset) {
    // ICU reads no further than the longest sequence, which keeps its int32_t
    // indices small whatever the text's length.
    const std::size_t window = std::min<std::size_t>(text.size() - offset, U8_MAX_LENGTH);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + offset);
    std::int32_t length = 0;
    UChar32 code_point = 0;
    U8_NEXT(bytes, length, static_cast<std::int32_t>(window), code_point);
    // U8_NEXT gives a negative code point for a malformed or cut-off sequence; advancing one byte
    // lets the next call resynchronize.
    if (code_point < 0) {
        ++offset;
        return replacement_character;
    }
    offset += static_cast<std::size_t>(length);
    return static_cast<char32_t>(code_point);
}

void append_utf8(std::string& out, char32_t code_point) {
    std::uint8_t bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(code_point));
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) append_utf8(text, next_code_point(bytes, offset));
    return text;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = 0;
    while (end < max_bytes) {
        std::size_t next = end;
        next_code_point(text, next);
        // Stops before a character that would cross the limit. For "aé" (3 bytes) with a limit of
        // 2, é ends at 3, so the prefix is "a".
        if (next > max_bytes) break;
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace tidewell::sync
