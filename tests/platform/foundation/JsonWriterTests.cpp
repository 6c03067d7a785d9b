/*
 * Tests that jsonStringText escapes quotes, backslashes, slashes and control characters while
 * passing UTF-8 through, and throws JsonWritingError on bytes that are not UTF-8. jsonNumberText
 * must give the shortest round-trip text, write whole values without a fraction, keep floats at
 * their own precision, and throw on infinities and NaN.
 */
#include "platform/foundation/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tidewell::platform {
namespace {

TEST(JsonWriter, StringsEscapeSlashesQuotesAndControlsButNotNonAscii) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"a/b", R"("a\/b")"},
        {"https://x.test/p", R"("https:\/\/x.test\/p")"},
        {"say \"hi\" \\ there", R"("say \"hi\" \\ there")"},
        {"tab\tline\n\x01", R"("tab\tline\n\u0001")"},
        {"caf\xC3\xA9 \xF0\x9F\x8C\x8A", "\"caf\xC3\xA9 \xF0\x9F\x8C\x8A\""},
        {"", R"("")"},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonStringText(text), json) << text;
}

TEST(JsonWriter, StringThatIsNotUtf8IsRefused) {
    EXPECT_THROW(jsonStringText("bad \xFF byte"), JsonWritingError);
}

TEST(JsonWriter, DoublesInShortestTextWithWholeValuesPlain) {
    // 9007199254740993 is not a double, so the literal is already 2^53. Tiny values take exponent
    // form with a two-digit exponent.
    const struct {
        double number;
        std::string json;
    } cases[] = {
        {25.0, "25"},
        {-0.0, "-0"},
        {0.0, "0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {-123.456, "-123.456"},
        {1e20, "100000000000000000000"},
        {9007199254740993.0, "9007199254740992"},
        {1e-7, "1e-07"},
    };
    for (const auto& [number, json] : cases) EXPECT_EQ(jsonNumberText(number), json) << json;
}

TEST(JsonWriter, FloatsKeepTheirOwnPrecision) {
    EXPECT_EQ(jsonNumberText(0.1F), "0.1");
    // Widening 0.1F to double reveals the float's exact value, which needs 17 digits to round-trip
    // as a double.
    EXPECT_EQ(jsonNumberText(static_cast<double>(0.1F)), "0.10000000149011612");
    EXPECT_EQ(jsonNumberText(16777216.0F), "16777216");
}

TEST(JsonWriter, NonFiniteNumbersAreRefused) {
    EXPECT_THROW(jsonNumberText(std::numeric_limits<double>::infinity()), JsonWritingError);
    EXPECT_THROW(jsonNumberText(std::nan("")), JsonWritingError);
    EXPECT_THROW(jsonNumberText(-std::numeric_limits<float>::infinity()), JsonWritingError);
}

}  // namespace
}  // namespace tidewell::platform
