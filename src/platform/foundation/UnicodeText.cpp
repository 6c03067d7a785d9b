/*
 * Classifies code points and checks, decodes, trims, lower-cases and cuts UTF-8 text. The decoding
 * loops read one sequence at a time from the front of a shrinking view, and trimming also from its
 * back, each through ICU's UTF-8 macros; only lower-casing hands the whole text to ICU.
 */
#include "platform/foundation/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tidewell::platform {
namespace {

// A code point is at most four bytes, so each end is decoded from a window of
// four bytes; the text's length never has to fit ICU's 32-bit offsets.
constexpr std::size_t maximumSequenceLength = 4;

const std::uint8_t* bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

bool isWhitespaceOrNewline(char32_t codePoint) {
    // ASCII is decided without ICU: space and tab, line feed, vertical tab, form feed, carriage
    // return.
    if (codePoint < 0x80) {
        return codePoint == U' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
    }
    // U+0085 is a control character, not a separator, so the category test below would miss it.
    if (codePoint == 0x85) {
        return true;
    }
    const auto category = u_charType(static_cast<UChar32>(codePoint));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

bool isAlphanumeric(char32_t codePoint) {
    const auto category = static_cast<unsigned>(u_charType(static_cast<UChar32>(codePoint)));
    // Each general-category mask has the bit numbered by its category, so a single AND tests
    // letters, marks and numbers at once.
    return ((1u << category) & static_cast<unsigned>(U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isValidUTF8(std::string_view text) {
    while (!text.empty()) {
        const auto window = static_cast<std::int32_t>(std::min(text.size(), maximumSequenceLength));
        std::int32_t length = 0;
        UChar32 codePoint = 0;
        U8_NEXT(bytes(text), length, window, codePoint);
        if (codePoint < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

std::u32string codePoints(std::string_view text) {
    std::u32string decoded;
    // UTF-8 never yields more code points than bytes, so this is enough for the whole result.
    decoded.reserve(text.size());
    while (!text.empty()) {
        const auto window = static_cast<std::int32_t>(std::min(text.size(), maximumSequenceLength));
        std::int32_t length = 0;
        UChar32 codePoint = 0;
        U8_NEXT_OR_FFFD(bytes(text), length, window, codePoint);
        decoded.push_back(static_cast<char32_t>(codePoint));
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    return decoded;
}

std::string_view trimmingWhitespaceAndNewlines(std::string_view text) {
    while (!text.empty()) {
        const auto window = static_cast<std::int32_t>(std::min(text.size(), maximumSequenceLength));
        std::int32_t length = 0;
        UChar32 codePoint = 0;
        U8_NEXT(bytes(text), length, window, codePoint);
        // A malformed sequence stops trimming, so invalid bytes at the start are kept.
        if (codePoint < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(codePoint))) {
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    while (!text.empty()) {
        // Step back over continuation bytes to the start of the last sequence.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < maximumSequenceLength &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const auto window = static_cast<std::int32_t>(text.size() - start);
        std::int32_t length = 0;
        UChar32 codePoint = 0;
        U8_NEXT(bytes(text) + start, length, window, codePoint);
        // A shorter decode means the window is not one whole sequence: for "a\x80" the window is
        // both bytes, 'a' decodes with length 1, and trimming stops.
        if (length != window || codePoint < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(codePoint))) {
            break;
        }
        text.remove_suffix(static_cast<std::size_t>(window));
    }
    return text;
}

std::string lowercased(std::string_view text) {
    std::string asciiLowered(text);
    std::transform(asciiLowered.begin(), asciiLowered.end(), asciiLowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const bool isAscii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ICU takes a 32-bit length, so longer text gets only ASCII lower-casing, as does failure
    // below.
    if (isAscii || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return asciiLowered;
    }
    std::string lowered;
    icu::StringByteSink<std::string> sink(&lowered);
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale id selects root case rules, keeping the result the same for every user
    // locale.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink,
                              nullptr, status);
    return U_SUCCESS(status) ? lowered : asciiLowered;
}

std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t index) {
    index = std::min(index, text.size());
    while (index > 0 && index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) --index;
    return index;
}

}  // namespace tidewell::platform
