/*
 * Checks the text convexEncode produces for function arguments. Integers of any width become a
 * tagged object holding the base64 of their 64-bit little-endian bytes, finite floats become plain
 * JSON numbers, and non-finite ones become a tagged object of their double bits. Strings,
 * booleans, optionals, maps and vectors take their JSON forms, with map keys sorted and escaped
 * and slashes escaped. read_back parses the text into a protocol Value, so round trips are
 * compared with what the core would read; any member that is not valid UTF-8 makes the whole call
 * throw.
 */
#include "sync/client/app/ConvexEncodable.h"

#include "sync/protocol/Json.h"
#include "sync/protocol/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::sync {
namespace {

// What the core reads back from an argument text.
ProtocolResult<Value> read_back(const std::string& text) {
    // A parse error is passed on unchanged; otherwise Value::from_json reads the tagged forms back
    // into typed values.
    auto parsed = parse_json_text(text);
    if (!parsed) return std::unexpected(parsed.error());
    return Value::from_json(std::move(*parsed));
}

TEST(ConvexEncodable, IntegersAreTaggedLittleEndianBase64) {
    EXPECT_EQ(convexEncode(std::int64_t{1}), R"({"$integer":"AQAAAAAAAAA="})");
    // A 32-bit value is widened first, giving the same eight-byte tag as the 64-bit one.
    EXPECT_EQ(convexEncode(std::int32_t{1}), R"({"$integer":"AQAAAAAAAAA="})");
    EXPECT_EQ(convexEncode(std::int64_t{-1}), R"({"$integer":"\/\/\/\/\/\/\/\/\/\/8="})");
    // Negative 32-bit values are sign-extended, so they match their 64-bit encoding.
    EXPECT_EQ(convexEncode(std::int32_t{-1}), convexEncode(std::int64_t{-1}));
    EXPECT_EQ(convexEncode(1LL), convexEncode(1L));

    // Zero, a value above 32 bits and both 64-bit extremes must come back as exactly the same
    // int64 Value.
    for (const std::int64_t number :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(read_back(convexEncode(number)), ProtocolResult<Value>(Value::int64(number))) << number;
    }
}

TEST(ConvexEncodable, FiniteFloatsArePlainNumbers) {
    const struct {
        std::string text;
        std::string jsonText;
    } cases[] = {
        {convexEncode(25.0), "25"},  {convexEncode(-0.0), "-0"},
        {convexEncode(0.5), "0.5"},  {convexEncode(1e20), "100000000000000000000"},
        {convexEncode(0.1F), "0.1"}, {convexEncode(-0.0F), "-0"},
    };
    for (const auto& [text, jsonText] : cases) EXPECT_EQ(text, jsonText);
}

// Float infinities and NaN give the same text as the double ones, so the tag always holds double
// bits after widening.
TEST(ConvexEncodable, NonFiniteFloatsAreTaggedFromTheirDoubleBits) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr float float_infinity = std::numeric_limits<float>::infinity();
    const struct {
        std::string text;
        std::string jsonText;
    } cases[] = {
        {convexEncode(infinity), R"({"$float":"AAAAAAAA8H8="})"},
        {convexEncode(-infinity), R"({"$float":"AAAAAAAA8P8="})"},
        {convexEncode(std::numeric_limits<double>::quiet_NaN()), R"({"$float":"AAAAAAAA+H8="})"},
        {convexEncode(float_infinity), R"({"$float":"AAAAAAAA8H8="})"},
        {convexEncode(-float_infinity), R"({"$float":"AAAAAAAA8P8="})"},
        {convexEncode(std::numeric_limits<float>::quiet_NaN()), R"({"$float":"AAAAAAAA+H8="})"},
    };
    for (const auto& [text, jsonText] : cases) EXPECT_EQ(text, jsonText);
    EXPECT_EQ(read_back(convexEncode(-infinity)), ProtocolResult<Value>(Value::float64(-infinity)));
}

TEST(ConvexEncodable, PlainValues) {
    EXPECT_EQ(convexEncode(true), "true");
    EXPECT_EQ(convexEncode(false), "false");
    // A forward slash is escaped as a backslash and slash.
    EXPECT_EQ(convexEncode(std::string("a/b")), R"("a\/b")");
    EXPECT_EQ(convexEncode("quote \" and \\"), R"("quote \" and \\")");
    // An empty optional is null, and a present one is written as its value.
    EXPECT_EQ(convexEncode(std::optional<double>()), "null");
    EXPECT_EQ(convexEncode(std::optional<double>(2.0)), "2");
}

TEST(ConvexEncodable, MapsSortKeysAtEveryLevelAndArraysKeepTheirOrder) {
    const std::map<std::string, std::optional<AnyConvexEncodable>> arguments{
        {"sessionId", "abc"},
        {"countUpLimitMinutes", 50.0},
        {"countDownDurationMinutes", 25.0},
    };
    // Keys come out in ascending order, whatever order the initializer listed them in.
    EXPECT_EQ(convexEncode(arguments), R"({"countDownDurationMinutes":25,"countUpLimitMinutes":50,"sessionId":"abc"})");

    const std::map<std::string, std::optional<AnyConvexEncodable>> nested{
        {"z", std::vector<std::string>{"b/", "a"}},
        {"_", std::map<std::string, std::optional<AnyConvexEncodable>>{{"b", true}, {"a", std::nullopt}, {"B", 1.0}}},
        {"a", std::vector<std::optional<AnyConvexEncodable>>{std::nullopt, std::int64_t{1}, "x"}},
        {"0", std::nullopt},
    };
    // At every level "B" comes before "a" and "0" and "_" before letters, which is byte order;
    // array elements keep their given order and null entries.
    EXPECT_EQ(convexEncode(nested),
              R"({"0":null,"_":{"B":1,"a":null,"b":true},"a":[null,{"$integer":"AQAAAAAAAAA="},"x"],"z":["b\/","a"]})");

    EXPECT_EQ(convexEncode(std::map<std::string, double>{}), "{}");
    EXPECT_EQ(convexEncode(std::vector<std::string>{}), "[]");
}

TEST(ConvexEncodable, KeysSortByTheirComposedFormAndAreEscaped) {
    // "e" + combining acute composes to U+00E9, which sorts after "f".
    const std::map<std::string, double> accented{{"e\xCC\x81", 1.0}, {"f", 2.0}};
    EXPECT_EQ(convexEncode(accented), "{\"f\":2,\"e\xCC\x81\":1}");

    // The newline key sorts first because its byte is the lowest of the three.
    const std::map<std::string, bool> awkward{{"a\"b", true}, {"c\\d", false}, {"\n", true}};
    const std::string text = convexEncode(awkward);
    EXPECT_EQ(text, R"({"\n":true,"a\"b":true,"c\\d":false})");
    // The escaped output must still parse as JSON.
    EXPECT_TRUE(parse_json_text(text).has_value());
}

TEST(ConvexEncodable, FirstFailingMemberFailsTheWholeMap) {
    const std::map<std::string, std::optional<AnyConvexEncodable>> arguments{
        {"a", 1.0}, {"b", std::string("bad \xFF")}, {"c", std::vector<std::string>{"\xFE"}}};
    // An invalid member makes the call throw JsonWritingError rather than return partial text.
    EXPECT_THROW(convexEncode(arguments), platform::JsonWritingError);
    EXPECT_THROW(convexEncode(std::vector<std::string>{"ok", "\xC0"}), platform::JsonWritingError);
}

}  // namespace
}  // namespace tidewell::sync
