/*
 * Writes argument values in the Convex value encoding. Text becomes a JSON string. Signed integers
 * and non-finite floats become a one-member object, {tag: base64 of 8 little-endian bytes}. Object
 * keys are sorted by their NFC text, which this file also produces.
 */
#include "sync/client/app/ConvexEncodable.h"

#include "platform/foundation/Base64.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <bit>

namespace tidewell::sync {
namespace {

// Lowest byte first: bits 0x0102 give 02 01 00 00 00 00 00 00.
std::array<std::uint8_t, 8> little_endian_bytes(std::uint64_t bits) {
    std::array<std::uint8_t, 8> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    return bytes;
}

std::string tagged(std::string_view tag, std::uint64_t bits) {
    return "{" + platform::jsonStringText(tag) + ":" +
           platform::jsonStringText(platform::encodeBase64(little_endian_bytes(bits))) + "}";
}

}  // namespace

std::string convexEncode(std::string_view text) {
    return platform::jsonStringText(text);
}

namespace detail {

std::string encode_integer(std::int64_t number) {
    // The unsigned cast keeps the two's-complement bits, so -1 encodes as eight 0xFF bytes.
    return tagged("$integer", static_cast<std::uint64_t>(number));
}

std::string encode_non_finite_float(double number) {
    // bit_cast passes the double's representation through unchanged, so the sign of an infinity
    // survives.
    return tagged("$float", std::bit_cast<std::uint64_t>(number));
}

std::string canonical_key_order_text(std::string_view key) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU fails, the raw key bytes are used for ordering, so encoding never stops over a key.
    if (U_FAILURE(status)) return std::string(key);
    const icu::UnicodeString normalized = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size()))), status);
    if (U_FAILURE(status)) return std::string(key);
    // UTF-8 bytes compare in the order of the code points they spell.
    std::string order_text;
    normalized.toUTF8String(order_text);
    return order_text;
}

}  // namespace detail
}  // namespace tidewell::sync
