/*
 * Writes JSON tokens straight onto a caller's string. string copies plain ASCII in runs and swaps
 * the quote, the backslash and control bytes for escapes. Each multi-byte sequence is checked with
 * continuation_count and first_continuation_range, and writing stops at the first bad byte. On
 * failure, the opening quote and the bytes already copied stay in the output.
 */
#include "sync/protocol/JsonTextWriter.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>

namespace tidewell::sync {

namespace {

// How many bytes follow a lead byte, or -1 for a byte that starts no character.
int continuation_count(unsigned char lead) {
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 to 0xFF lie past U+10FFFF.
    // Those bytes and the bare continuation bytes 0x80 to 0xBF all give -1.
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// The range the first continuation byte must fall in: it rules out overlong
// forms, surrogates and code points past U+10FFFF.
std::pair<unsigned char, unsigned char> first_continuation_range(unsigned char lead) {
    switch (lead) {
        case 0xE0:
            // After E0, a byte below A0 would encode a value under U+0800. ED stops at 9F to keep
            // out the surrogates U+D800 to U+DFFF. F0 starts at 90 to stay at or above U+10000,
            // and F4 ends at 8F to stay at or below U+10FFFF.
            return {0xA0, 0xBF};
        case 0xED:
            return {0x80, 0x9F};
        case 0xF0:
            return {0x90, 0xBF};
        case 0xF4:
            return {0x80, 0x8F};
        default:
            return {0x80, 0xBF};
    }
}

std::unexpected<ProtocolError> invalid_byte(std::size_t index, unsigned char byte) {
    return protocol_error(fmt::format("invalid UTF-8 byte at index {}: 0x{:02X}", index, byte));
}

// Characters that JSON strings cannot hold as they are: the quote, the
// backslash and the control characters.
constexpr std::array<bool, 256> needs_escape = [] {
    std::array<bool, 256> table{};
    for (unsigned byte = 0; byte < 0x20; ++byte) table[byte] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

}  // namespace

void JsonTextWriter::number(double number) {
    std::array<char, 64> buffer;
    // to_chars does not write a terminator; the returned end pointer gives the length to append.
    const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    out_.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

ProtocolResult<void> JsonTextWriter::string(std::string_view text) {
    out_.push_back('"');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t run_start = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        const unsigned char byte = bytes[index];
        // An ASCII byte that needs no escape only lengthens the current run; the run is copied out
        // when an escape or the end is reached.
        if (byte < 0x80) {
            if (!needs_escape[byte]) {
                ++index;
                continue;
            }
            out_.append(text.data() + run_start, index - run_start);
            switch (byte) {
                case '"':
                    out_.append("\\\"");
                    break;
                case '\\':
                    out_.append("\\\\");
                    break;
                case '\b':
                    out_.append("\\b");
                    break;
                case '\f':
                    out_.append("\\f");
                    break;
                case '\n':
                    out_.append("\\n");
                    break;
                case '\r':
                    out_.append("\\r");
                    break;
                case '\t':
                    out_.append("\\t");
                    break;
                default:
                    out_.append(fmt::format("\\u{:04x}", byte));
                    break;
            }
            run_start = ++index;
            continue;
        }
        const int following = continuation_count(byte);
        if (following < 0) return invalid_byte(index, byte);
        const auto [low, high] = first_continuation_range(byte);
        for (int offset = 1; offset <= following; ++offset) {
            // For example, text that ends with 0xE2 0x82 reaches the end at offset 2, and the
            // error names the last byte, 0x82.
            if (index + static_cast<std::size_t>(offset) == text.size()) {
                return protocol_error(
                    fmt::format("incomplete UTF-8 string; last byte: 0x{:02X}", bytes[text.size() - 1]));
            }
            const unsigned char next = bytes[index + static_cast<std::size_t>(offset)];
            const bool valid = offset == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!valid) return invalid_byte(index + static_cast<std::size_t>(offset), next);
        }
        // A valid multi-byte character is not copied here; it stays part of the run and goes out
        // with it.
        index += static_cast<std::size_t>(following) + 1;
    }
    out_.append(text.data() + run_start, text.size() - run_start);
    out_.push_back('"');
    return {};
}

}  // namespace tidewell::sync
