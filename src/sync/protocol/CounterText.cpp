/*
 * Converts 64-bit counters to and from their base64 wire text. Encoding emits the 8 bytes, least
 * significant first. Decoding caps the text length, decodes into a fixed stack buffer, requires
 * exactly 8 bytes, and rebuilds the value from the last byte back.
 */
#include "sync/protocol/CounterText.h"

#include "platform/foundation/Base64.h"

#include <array>

namespace tidewell::sync {

namespace {

constexpr std::size_t counter_size = 8;
// 8 bytes encode to 12 base64 characters, the last of them one "=" of padding.
constexpr std::size_t padded_text_size = 12;

}  // namespace

std::string u64_to_string(std::uint64_t value) {
    std::array<std::uint8_t, counter_size> bytes;
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    return platform::encodeBase64(bytes);
}

ProtocolResult<std::uint64_t> string_to_u64(std::string_view text) {
    return string_to_u64(text, "u64 must be 8 bytes");
}

ProtocolResult<std::uint64_t> string_to_u64(std::string_view text, std::string_view wrong_length_message) {
    // A counter's text is at most 12 characters; a longer one is decoded only
    // to tell a malformed text from a wrong length.
    if (text.size() > padded_text_size) {
        // Only for over-long input, so that a malformed text still reports the decoder's error
        // instead of the length message.
        const auto decoded = platform::decodeBase64(text);
        if (!decoded) return protocol_error(decoded.error().description());
        return protocol_error(std::string(wrong_length_message));
    }
    // Sized for the longest text that reaches this point, so decoding needs no heap buffer.
    std::array<std::uint8_t, platform::maxDecodedBase64Size(padded_text_size)> bytes;
    const auto written = platform::decodeBase64(text, bytes);
    if (!written) return protocol_error(written.error().description());
    if (*written != counter_size) return protocol_error(std::string(wrong_length_message));
    std::uint64_t value = 0;
    // Runs index 7 down to 0, so bytes[0] ends up lowest; bytes 01 00 00 00 00 00 00 00 give 1.
    for (std::size_t index = counter_size; index-- > 0;) value = (value << 8) | bytes[index];
    return value;
}

}  // namespace tidewell::sync
