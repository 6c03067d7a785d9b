#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

// Why a text is not strict standard base64 (RFC 4648, section 4).
struct Base64Error {
    enum class Kind {
        invalidCharacter,     // outside "A"-"Z", "a"-"z", "0"-"9", "+", "/"
        misplacedPadding,     // "=" anywhere but closing the last group of four
        loneFinalCharacter,   // the last group holds one character: six bits, no byte
        nonZeroTrailingBits,  // the last character carries bits beyond the decoded bytes
    };

    Kind kind;
    std::size_t offset;  // of the offending character

    std::string description() const;

    friend bool operator==(const Base64Error&, const Base64Error&) = default;
};

// Standard alphabet with "=" padding.
std::string encodeBase64(std::span<const std::uint8_t> bytes);

// Decodes standard base64. The padding may be left out, but when present it
// must complete the last group of four; every text has exactly one accepted
// spelling of its bytes, so non-zero trailing bits are refused.
std::expected<std::vector<std::uint8_t>, Base64Error> decodeBase64(std::string_view text);

// The URL-safe alphabet ("-" and "_" for "+" and "/") without padding, as
// JSON Web Tokens write their parts; decoding is as strict as above and
// refuses padding.
std::string encodeBase64URL(std::span<const std::uint8_t> bytes);
std::expected<std::vector<std::uint8_t>, Base64Error> decodeBase64URL(std::string_view text);

// An upper bound on the number of bytes a text of `textSize` characters decodes to.
constexpr std::size_t maxDecodedBase64Size(std::size_t textSize) {
    const std::size_t partial = textSize % 4;
    return textSize / 4 * 3 + (partial > 1 ? partial - 1 : 0);
}

// As above, into `output`, which must hold maxDecodedBase64Size(text.size())
// bytes; returns how many were written. Spares short fixed-size values an
// allocation.
std::expected<std::size_t, Base64Error> decodeBase64(std::string_view text, std::span<std::uint8_t> output);

}  // namespace tidewell::platform
