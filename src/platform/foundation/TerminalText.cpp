/*
 * Walks the text one UTF-8 sequence at a time and writes each out verbatim or as an escape.
 */
#include "platform/foundation/TerminalText.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tidewell::platform {

namespace {

// Characters a terminal acts on or hides rather than shows.
bool isEscaped(UChar32 character) {
    return character < 0x20 || (character >= 0x7f && character < 0xa0) || u_charType(character) == U_FORMAT_CHAR;
}

}  // namespace

std::string quotedForTerminal(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto end = static_cast<std::int32_t>(text.size());
    std::string shown = "\"";
    for (std::int32_t index = 0; index < end;) {
        const std::int32_t start = index;
        UChar32 character = 0;
        // On a malformed sequence U8_NEXT leaves a negative value and moves index past the bad
        // bytes, which the next branch prints one by one.
        U8_NEXT(bytes, index, end, character);
        if (character == '"' || character == '\\') {
            shown += '\\';
            shown += static_cast<char>(character);
        } else if (character < 0) {
            for (std::int32_t byte = start; byte < index; ++byte) shown += fmt::format("\\x{:02x}", bytes[byte]);
        } else if (isEscaped(character)) {
            shown += character < 0x80 ? fmt::format("\\x{:02x}", character) : fmt::format("\\u{{{:04x}}}", character);
        } else {
            // Printable characters are copied as their original bytes.
            shown.append(text.substr(start, index - start));
        }
    }
    return shown + '"';
}

}  // namespace tidewell::platform
