/*
 * Makes, parses and prints UUIDs in the 36-character hyphenated hex form. random() fills the byte
 * array with random data and stamps the version and variant bits. parse() reads hex digits of
 * either case into the bytes, and text() writes them back in lowercase.
 */
#include "platform/async/Uuid.h"

#include "platform/async/Random.h"

#include <span>

namespace tidewell::platform {

namespace {

constexpr std::size_t textLength = 36;

// Hyphens follow groups of 8, 4, 4 and 4 hex digits, which puts them at offsets 8, 13, 18 and 23
// of the 36 characters.
constexpr bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

std::optional<std::uint8_t> hexDigitValue(char character) {
    if (character >= '0' && character <= '9') return static_cast<std::uint8_t>(character - '0');
    if (character >= 'a' && character <= 'f') return static_cast<std::uint8_t>(character - 'a' + 10);
    if (character >= 'A' && character <= 'F') return static_cast<std::uint8_t>(character - 'A' + 10);
    return std::nullopt;
}

}  // namespace

Uuid Uuid::random() {
    Bytes bytes;
    fillRandomBytes(std::as_writable_bytes(std::span(bytes)));
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // Any other length, such as a form with braces or one without hyphens, is rejected before a
    // digit is read.
    if (text.size() != textLength) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') return std::nullopt;
            continue;
        }
        const auto value = hexDigitValue(text[index]);
        if (!value) return std::nullopt;
        auto& byte = bytes[nibble / 2];
        // An even nibble overwrites the byte with its high half and an odd one ORs in the low
        // half, so "4f" gives 0x40, then 0x4F.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *value << 4 : byte | *value);
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(textLength);
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
        // Hyphens go before bytes 4, 6, 8 and 10, which gives the same positions that parse()
        // expects.
        if (index == 4 || index == 6 || index == 8 || index == 10) result.push_back('-');
        result.push_back(digits[bytes_[index] >> 4]);
        result.push_back(digits[bytes_[index] & 0x0F]);
    }
    return result;
}

}  // namespace tidewell::platform
