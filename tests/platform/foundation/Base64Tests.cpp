/*
 * Checks encodeBase64 and decodeBase64 against fixed pairs, with and without '=' padding, and over
 * every length up to 299 bytes. Malformed text must fail with a Base64Error giving its kind and
 * the offset of the first bad character. The fixed-buffer decode overload is also checked, with
 * its buffer sized by maxDecodedBase64Size.
 */
#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// RFC 4648, section 10, plus bytes that use "+" and "/".
struct KnownPair {
    std::vector<std::uint8_t> bytes;
    std::string_view text;
};

// Eight zero bytes are two full groups of three plus two left over, so 8 + 3 characters and one
// '='.
const KnownPair knownPairs[] = {
    {bytesOf(""), ""},
    {bytesOf("f"), "Zg=="},
    {bytesOf("fo"), "Zm8="},
    {bytesOf("foo"), "Zm9v"},
    {bytesOf("foob"), "Zm9vYg=="},
    {bytesOf("fooba"), "Zm9vYmE="},
    {bytesOf("foobar"), "Zm9vYmFy"},
    {{0xFB, 0xFF, 0xBF}, "+/+/"},
    {{0, 0, 0, 0, 0, 0, 0, 0}, "AAAAAAAAAAA="},
};

TEST(Base64, EncodesWithStandardAlphabetAndPadding) {
    for (const auto& pair : knownPairs) EXPECT_EQ(encodeBase64(pair.bytes), pair.text);
}

TEST(Base64, DecodesPaddedAndUnpaddedText) {
    for (const auto& pair : knownPairs) {
        EXPECT_EQ(decodeBase64(pair.text), pair.bytes) << pair.text;
        std::string unpadded(pair.text);
        // For the empty text find_last_not_of gives npos, and npos + 1 wraps to 0, so erase(0)
        // leaves it empty.
        unpadded.erase(unpadded.find_last_not_of('=') + 1);
        EXPECT_EQ(decodeBase64(unpadded), pair.bytes) << unpadded;
    }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::vector<std::uint8_t> bytes;
    for (int index = 0; index < 300; ++index) {
        EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes) << bytes.size();
        // Since 7 is odd, index * 7 + 3 taken as a byte meets all 256 values within 256 steps, and
        // the loop runs 300.
        bytes.push_back(static_cast<std::uint8_t>(index * 7 + 3));
    }
}

TEST(Base64, RefusesMalformedTextAtTheOffendingCharacter) {
    using Kind = Base64Error::Kind;
    // For padding the offset is the first '=': "Zg=" gives 2 because its group has three
    // characters, not four. For trailing bits it is the character holding them, so "AAAAAAAAAAB="
    // gives 10, the 'B'.
    const struct {
        std::string_view text;
        Base64Error error;
    } cases[] = {
        {"Zm9v#mFy", {Kind::invalidCharacter, 4}},
        {"Zm 9v", {Kind::invalidCharacter, 2}},
        {"Zm9vYmF\n", {Kind::invalidCharacter, 7}},
        {"-_8A", {Kind::invalidCharacter, 0}},  // the URL-safe alphabet is not ours
        {"Zg=", {Kind::misplacedPadding, 2}},   // padding must reach a group of four
        {"Zg===", {Kind::misplacedPadding, 2}},
        {"Zm9v====", {Kind::misplacedPadding, 4}},
        {"Zg==Zg==", {Kind::misplacedPadding, 2}},  // padding in the middle
        {"=", {Kind::misplacedPadding, 0}},
        {"Zm9vY===", {Kind::misplacedPadding, 5}},
        {"Z", {Kind::loneFinalCharacter, 0}},
        {"Zm9vY", {Kind::loneFinalCharacter, 4}},
        {"Zh==", {Kind::nonZeroTrailingBits, 1}},  // "h" leaves 0001 beyond the byte
        {"Zh", {Kind::nonZeroTrailingBits, 1}},
        {"Zm9=", {Kind::nonZeroTrailingBits, 2}},  // "9" leaves 01 beyond two bytes
        {"AAAAAAAAAAB=", {Kind::nonZeroTrailingBits, 10}},
    };
    for (const auto& [text, error] : cases) {
        const auto decoded = decodeBase64(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error(), error) << text;
        // Each error description has to carry the offset as a number.
        EXPECT_NE(decoded.error().description().find(std::to_string(error.offset)), std::string::npos);
    }
}

TEST(Base64, DecodesIntoAFixedBufferWithoutAllocating) {
    // Twelve characters are three groups, so at most 9 bytes before any padding is seen; the one
    // '=' below leaves 8.
    std::uint8_t buffer[maxDecodedBase64Size(12)];
    static_assert(sizeof buffer == 9);
    const auto written = decodeBase64("AQAAAAAAAAA=", buffer);
    ASSERT_EQ(written, 8u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[7], 0);
}

}  // namespace
}  // namespace tidewell::platform
