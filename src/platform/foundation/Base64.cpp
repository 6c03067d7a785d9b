/*
 * Converts bytes to and from RFC 4648 base64, in the standard and the URL-safe alphabets, decoding
 * strictly so that each byte sequence has one accepted spelling. Encoding packs three bytes into a
 * 24-bit group and emits four six-bit indices into the alphabet. Decoding reverses this through a
 * 256-entry lookup table, taking four characters at a time into a caller's buffer, then checks the
 * short tail and the padding. The URL-safe functions wrap the standard ones by swapping
 * characters, and the vector-returning decoder sizes its buffer with maxDecodedBase64Size before
 * shrinking it to the bytes written.
 */
#include "platform/foundation/Base64.h"

#include <array>

#include <fmt/format.h>

namespace tidewell::platform {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t notInAlphabet = 0xFF;

// Built at compile time: each alphabet character maps to its index and every other byte to
// notInAlphabet, whose two top bits are set while no real index (0 to 63) has them.
constexpr std::array<std::uint8_t, 256> sextetTable = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(notInAlphabet);
    for (std::size_t index = 0; index < alphabet.size(); ++index) {
        table[static_cast<unsigned char>(alphabet[index])] = static_cast<std::uint8_t>(index);
    }
    return table;
}();

std::uint8_t sextetOf(char character) {
    return sextetTable[static_cast<unsigned char>(character)];
}

// Any '=' that reaches here sits inside the data, because trailing padding is stripped or refused
// beforehand, so it is reported as misplaced padding rather than as a bad character.
Base64Error errorAt(std::string_view text, std::size_t offset) {
    return {text[offset] == '=' ? Base64Error::Kind::misplacedPadding : Base64Error::Kind::invalidCharacter, offset};
}

}  // namespace

std::string Base64Error::description() const {
    switch (kind) {
        case Kind::invalidCharacter:
            return fmt::format("Invalid base64: character at offset {} is not in the alphabet", offset);
        case Kind::misplacedPadding:
            return fmt::format("Invalid base64: padding at offset {} does not close the last group of four", offset);
        case Kind::loneFinalCharacter:
            return fmt::format("Invalid base64: the last group holds a single character (offset {})", offset);
        case Kind::nonZeroTrailingBits:
            return fmt::format("Invalid base64: the last character (offset {}) has non-zero trailing bits", offset);
    }
    // Reached only for a kind value outside the enumerators.
    return "Invalid base64";
}

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Four characters for each started group of three bytes, so 4 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[index]} << 16) | (std::uint32_t{bytes[index + 1]} << 8) | bytes[index + 2];
        text.push_back(alphabet[group >> 18]);
        text.push_back(alphabet[(group >> 12) & 0x3F]);
        text.push_back(alphabet[(group >> 6) & 0x3F]);
        text.push_back(alphabet[group & 0x3F]);
    }
    const std::size_t remaining = bytes.size() - index;
    if (remaining == 0) return text;
    std::uint32_t group = std::uint32_t{bytes[index]} << 16;
    if (remaining == 2) group |= std::uint32_t{bytes[index + 1]} << 8;
    text.push_back(alphabet[group >> 18]);
    text.push_back(alphabet[(group >> 12) & 0x3F]);
    // One leftover byte fills two characters and two '='; two leftover bytes fill three characters
    // and one '='.
    text.push_back(remaining == 2 ? alphabet[(group >> 6) & 0x3F] : '=');
    text.push_back('=');
    return text;
}

std::string encodeBase64URL(std::span<const std::uint8_t> bytes) {
    std::string text = encodeBase64(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

std::expected<std::vector<std::uint8_t>, Base64Error> decodeBase64URL(std::string_view text) {
    // Translated to the standard alphabet, where a standard character must
    // not pass for a URL-safe one.
    std::string standard(text);
    for (std::size_t offset = 0; offset < standard.size(); ++offset) {
        char& c = standard[offset];
        // Offsets map one to one onto the caller's text; a '=' is reported as misplaced padding,
        // and '+' or '/' as an invalid character.
        if (c == '+' || c == '/' || c == '=') return std::unexpected(errorAt(text, offset));
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    return decodeBase64(standard);
}

std::expected<std::size_t, Base64Error> decodeBase64(std::string_view text, std::span<std::uint8_t> output) {
    std::size_t padding = 0;
    while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // All trailing '=' are counted first, but whether they are allowed is checked only after the
    // data characters, so a bad character is reported before bad padding.
    const std::size_t dataLength = text.size() - padding;

    std::size_t written = 0;
    std::size_t index = 0;
    for (; index + 4 <= dataLength; index += 4) {
        const std::uint8_t a = sextetOf(text[index]);
        const std::uint8_t b = sextetOf(text[index + 1]);
        const std::uint8_t c = sextetOf(text[index + 2]);
        const std::uint8_t d = sextetOf(text[index + 3]);
        // A byte outside the alphabet yields 0xFF, so one OR of the four shows it; the scan below
        // then finds the first bad offset, which must lie within these four.
        if (((a | b | c | d) & 0xC0) != 0) {
            for (std::size_t offset = index;; ++offset) {
                if (sextetOf(text[offset]) == notInAlphabet) return std::unexpected(errorAt(text, offset));
            }
        }
        const std::uint32_t group = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
        output[written++] = static_cast<std::uint8_t>(group >> 16);
        output[written++] = static_cast<std::uint8_t>(group >> 8);
        output[written++] = static_cast<std::uint8_t>(group);
    }

    std::uint32_t group = 0;
    for (std::size_t offset = index; offset < dataLength; ++offset) {
        const std::uint8_t sextet = sextetOf(text[offset]);
        if (sextet == notInAlphabet) return std::unexpected(errorAt(text, offset));
        group = (group << 6) | sextet;
    }
    // Padding is one or two "=" that bring the whole text to a multiple of four.
    if (padding > 0 && (padding > 2 || text.size() % 4 != 0)) {
        // For example, "Q===" (three '=') or "QQ=" (length 3) fails here, with the offset of the
        // first '='.
        return std::unexpected(Base64Error{Base64Error::Kind::misplacedPadding, dataLength});
    }
    const std::size_t tailLength = dataLength - index;
    if (tailLength == 0) return written;
    if (tailLength == 1) return std::unexpected(Base64Error{Base64Error::Kind::loneFinalCharacter, index});
    // Two characters carry one byte and four spare bits; three carry two bytes and two spare bits.
    const unsigned spareBits = tailLength == 2 ? 4 : 2;
    // Worked through "QQ==": Q is 16, so group is 16<<6|16 = 1040; its low four bits are 0, and
    // 1040>>4 = 65 is the single byte decoded.
    if ((group & ((1u << spareBits) - 1)) != 0) {
        return std::unexpected(Base64Error{Base64Error::Kind::nonZeroTrailingBits, dataLength - 1});
    }
    group >>= spareBits;
    if (tailLength == 3) output[written++] = static_cast<std::uint8_t>(group >> 8);
    output[written++] = static_cast<std::uint8_t>(group);
    return written;
}

std::expected<std::vector<std::uint8_t>, Base64Error> decodeBase64(std::string_view text) {
    // An upper bound: "QQ==" allocates 3 bytes, of which 1 is written, and the vector is then
    // shrunk to it.
    std::vector<std::uint8_t> bytes(maxDecodedBase64Size(text.size()));
    const auto written = decodeBase64(text, bytes);
    if (!written) return std::unexpected(written.error());
    bytes.resize(*written);
    return bytes;
}

}  // namespace tidewell::platform
