/*
 * Tests the JSON mapping of Value. Integers always take the "$integer" tag. Finite floats other
 * than negative zero are written as plain numbers, and the remaining floats take the "$float" tag.
 * Bytes take "$bytes", and the other kinds map directly. Reading takes every plain number as a
 * float and recognises a tag only as the sole key of an object. The tests also pin the exact error
 * messages for malformed tags, the 64-level nesting limit on both reading and construction, and
 * the lossy display form from export_json.
 */
#include "sync/protocol/Value.h"

#include "ValueBuilders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>

namespace tidewell::sync {
namespace {

using test::array_of;
using test::float_bits;
using test::infinity;
using test::object_of;

// Folds success into the sentinel "no error", so a single string comparison checks both accepted
// and refused input.
std::string read_error(std::string_view json) {
    const auto value = Value::from_json(Json::parse(json));
    return value ? "no error" : value.error().message;
}

// For example, depth 3 with innermost "1" gives "[[[1]]]". With no innermost text, the result is
// depth empty arrays nested inside each other, so nested_arrays(65) is 65 containers deep.
std::string nested_arrays(std::size_t depth, std::string_view innermost = "") {
    return std::string(depth, '[') + std::string(innermost) + std::string(depth, ']');
}

TEST(ValueJson, WritesEachKindInItsWireForm) {
    const struct {
        Value value;
        std::string_view json;
    } cases[] = {
        {Value(), "null"},
        {Value::int64(0), R"({"$integer":"AAAAAAAAAAA="})"},
        {Value::int64(5), R"({"$integer":"BQAAAAAAAAA="})"},
        {Value::int64(-1), R"({"$integer":"//////////8="})"},
        {Value::int64(std::numeric_limits<std::int64_t>::min()), R"({"$integer":"AAAAAAAAAIA="})"},
        {Value::float64(1.5), "1.5"},
        {Value::float64(0.0), "0.0"},
        {Value::float64(0.1), "0.1"},
        {Value::float64(5e-324), "5e-324"},
        {Value::float64(1e300), "1e+300"},
        {Value::float64(-0.0), R"({"$float":"AAAAAAAAAIA="})"},
        {Value::float64(infinity), R"({"$float":"AAAAAAAA8H8="})"},
        {Value::float64(-infinity), R"({"$float":"AAAAAAAA8P8="})"},
        {float_bits(0x7FF8000000000000), R"({"$float":"AAAAAAAA+H8="})"},
        {float_bits(0xFFF8000000000001), R"({"$float":"AQAAAAAA+P8="})"},  // sign and payload kept
        {Value::boolean(true), "true"},
        {Value::from("h\u00e9llo \"x\""), R"("h\u00e9llo \"x\"")"},
        {Value::bytes({1, 2, 3}), R"({"$bytes":"AQID"})"},
        {Value::bytes({}), R"({"$bytes":""})"},
        {array_of({}), "[]"},
        {object_of({}), "{}"},
        {array_of({Value::float64(1), Value::int64(1), Value()}), R"([1.0,{"$integer":"AQAAAAAAAAA="},null])"},
        {object_of({{"b", Value::float64(1)}, {"a", Value::float64(2)}, {"B", Value::float64(3)}}),
         R"({"B":3.0,"a":2.0,"b":1.0})"},
        {object_of({{"\u00e9", Value()}, {"z", Value()}}), R"({"z":null,"é":null})"},  // by UTF-8 bytes
    };
    // Each case is checked three ways: the JSON value, the compact text against the library's
    // rendering of that JSON, and a round trip through from_json. Because equality compares bits,
    // the round trip also proves that negative zero and NaN payloads survive.
    for (const auto& [value, json] : cases) {
        EXPECT_EQ(value.to_json(), Json::parse(json)) << json;
        EXPECT_EQ(value.to_text(), to_compact_text(value.to_json())) << json;
        const auto read_back = Value::from_json(value.to_json());
        ASSERT_TRUE(read_back) << json << ": " << read_back.error().message;
        EXPECT_EQ(*read_back, value) << json;  // equality compares float bits
    }
}

// Ascending here means by byte value, so "B" (0x42) precedes both "a" (0x61) and "b".
TEST(ValueJson, WritesObjectKeysInAscendingOrder) {
    const Value value = object_of({{"b", Value()}, {"a", Value()}, {"B", Value()}});
    EXPECT_EQ(value.to_json().dump(), R"({"B":null,"a":null,"b":null})");
}

// Text is written without the library's writer, so it must agree with it byte
// for byte: escapes, characters left as they are, and its words for bytes that
// are not UTF-8, in strings and in keys alike.
TEST(ValueJson, WritesStringsAsTheJsonLibraryDoes) {
    // The NUL byte needs an explicit length of 4, since constructing from the literal alone would
    // stop at it. The entries after the multibyte line are malformed UTF-8 of several sorts.
    const std::string_view strings[] = {
        "plain",
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t",
        std::string_view("\x00\x01\x1f\x7f", 4),
        "\u00e9 \u4e2d \U0001F600",
        "\xff",
        "a\xC3(",
        "\xE0\x80\x80",      // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "ab\xE2\x82",        // cut short at the end
    };
    for (const auto text : strings) {
        const std::string shown(text);
        // The expected text is computed from the library each time, so for malformed bytes both
        // sides must produce the same error, not merely some error.
        const auto expected = to_compact_text(Json(shown));
        EXPECT_EQ(Value::from(shown).to_text(), expected) << shown;
        // Keys take the same writing path as string values, so every string is also tried as the
        // sole key of an object.
        EXPECT_EQ(object_of({{shown, Value()}}).to_text(), to_compact_text(Json{{shown, nullptr}})) << shown;
    }
    // C3 at index 1 opens a two-byte sequence, but the byte at index 2 is '(' (0x28), which is not
    // a continuation byte, so that is the index and byte reported.
    EXPECT_EQ(Value::from("a\xC3(").to_text().error().message, "invalid UTF-8 byte at index 2: 0x28");
    // E2 opens a three-byte sequence but only 82 follows it before the end, so the message names
    // the last byte.
    EXPECT_EQ(Value::from("ab\xE2\x82").to_text().error().message, "incomplete UTF-8 string; last byte: 0x82");
}

// Integer-looking numbers read as floats and are rounded to the nearest binary64. For example,
// 9007199254740993 is 2^53+1 and lands on 2^53, 2^64−1 lands on 2^64, and −2^63−1 lands on −2^63.
// A tag is recognised only when it is an object's single key spelled exactly as shown. Extra keys,
// a different spelling or a different case leave the input as an ordinary object. Base64 without
// padding is accepted.
TEST(ValueJson, ReadsNumbersAsFloatsAndTagsAsTheirKinds) {
    const struct {
        std::string_view json;
        Value value;
    } cases[] = {
        {"5", Value::float64(5.0)},
        {"-5", Value::float64(-5.0)},
        {"9007199254740993", Value::float64(9007199254740992.0)},  // nearest binary64
        {"18446744073709551615", Value::float64(18446744073709551616.0)},
        {"-9223372036854775809", Value::float64(-9223372036854775808.0)},
        {"1e2", Value::float64(100.0)},
        {"-0.0", Value::float64(-0.0)},  // a plain number is taken as written
        {R"({"$integer":"AAAAAAAAAAA="})", Value::int64(0)},
        {R"({"$integer":"AAAAAAAAAAA"})", Value::int64(0)},
        {R"({"$integer":"/////////38="})", Value::int64(std::numeric_limits<std::int64_t>::max())},
        {R"({"$float":"AAAAAAAAAAA="})", Value::float64(0.0)},
        {R"({"$float":"AAAAAAAAAIA="})", Value::float64(-0.0)},
        {R"({"$float":"AQAAAAAA8H8="})", float_bits(0x7FF0000000000001)},  // a signalling NaN stays as it is
        {R"({"$bytes":""})", Value::bytes({})},
        {R"({"$bytes":"AQID"})", Value::bytes({1, 2, 3})},
        {"[]", array_of({})},
        {"{}", object_of({})},
        {R"({"$integer":"AAAAAAAAAAA=","x":1})",
         object_of({{"$integer", Value::from("AAAAAAAAAAA=")}, {"x", Value::float64(1)}})},
        {R"({"$integers":"AAAAAAAAAAA="})", object_of({{"$integers", Value::from("AAAAAAAAAAA=")}})},
        {R"({"$Integer":5})", object_of({{"$Integer", Value::float64(5)}})},
        {R"({"b":1,"c":2,"a":3,"B":4})",
         object_of(
             {{"a", Value::float64(3)}, {"B", Value::float64(4)}, {"b", Value::float64(1)}, {"c", Value::float64(2)}})},
        {R"({"a":[true,{"$integer":"AQAAAAAAAAA="}],"b":"x"})",
         object_of({{"a", array_of({Value::boolean(true), Value::int64(1)})}, {"b", Value::from("x")}})},
    };
    for (const auto& [json, value] : cases) {
        const auto read = Value::from_json(Json::parse(json));
        ASSERT_TRUE(read) << json << ": " << read.error().message;
        EXPECT_EQ(*read, value) << json;
        EXPECT_EQ(read->kind(), value.kind()) << json;
    }
}

// A "$float" tag holding a value that has a plain number form is refused. The message prints that
// number in full decimal without an exponent, so 1e300 appears as 1 followed by 300 zeros and
// 5e-324 appears as "0." followed by 323 zeros and then 5. Set and map tags are always refused,
// and their payload is echoed as compact JSON.
TEST(ValueJson, RefusesMalformedTagsWithTheirMessages) {
    const std::string zeros_300(300, '0');
    const std::string zeros_323(323, '0');
    const struct {
        std::string_view json;
        std::string error;
    } cases[] = {
        {R"({"$integer":"AAAAAAAAAA=="})", "Int64 must be exactly eight bytes"},
        {R"({"$integer":"AAAAAAAAAAAAAAAAAAAAAAAAAAAA"})", "Int64 must be exactly eight bytes"},
        {R"({"$integer":5})", "invalid type: integer `5`, expected a string"},
        {R"({"$integer":null})", "invalid type: null, expected a string"},
        {R"({"$integer":"AAAA#AAAAAA="})", "Invalid base64: character at offset 4 is not in the alphabet"},
        {R"({"$float":"AAAA"})", "Float64 must be exactly eight bytes"},
        {R"({"$float":1.5})", "invalid type: floating point `1.5`, expected a string"},
        {R"({"$float":"AAAAAAAA+D8="})", "Float64 1.5 should be encoded as a number"},
        {R"({"$float":"AAAAAAAAAEA="})", "Float64 2 should be encoded as a number"},
        {R"({"$float":"yXa+nwwk/kA="})", "Float64 123456.789 should be encoded as a number"},
        {R"({"$float":"LUMc6+I2+r4="})", "Float64 -0.000025 should be encoded as a number"},
        {R"({"$float":"UO/i1uQaS0Q="})", "Float64 1000000000000000000000 should be encoded as a number"},
        {R"({"$float":"nHUAiDzkN34="})", "Float64 1" + zeros_300 + " should be encoded as a number"},
        {R"({"$float":"AQAAAAAAAAA="})", "Float64 0." + zeros_323 + "5 should be encoded as a number"},
        {R"({"$bytes":"A"})", "Invalid base64: the last group holds a single character (offset 0)"},
        {R"({"$bytes":["AQID"]})", "invalid type: array, expected a string"},
        {R"({"$set":[1,2]})", "Received a Set which is no longer supported as a Convex type, with values: [1,2]"},
        {R"({"$set":{"a b":"c"}})",
         R"(Received a Set which is no longer supported as a Convex type, with values: {"a b":"c"})"},
        {R"({"$map":[[1,{"$integer":"AQAAAAAAAAA="}]]})",
         R"(Received a Map which is no longer supported as a Convex type, with values: [[1,{"$integer":"AQAAAAAAAAA="}]])"},
        {R"({"$map":null})", "Received a Map which is no longer supported as a Convex type, with values: null"},
        // A fault inside is the fault of the whole value, unchanged; the first one wins.
        {R"([1,{"$integer":5}])", "invalid type: integer `5`, expected a string"},
        {R"({"a":{"b":{"$map":[]}}})", "Received a Map which is no longer supported as a Convex type, with values: []"},
        {R"([{"$integer":"AA=="},{"$set":[]}])", "Int64 must be exactly eight bytes"},
    };
    // Each case must fail with exactly the listed message. A case that parses successfully yields
    // "no error" and fails the comparison.
    for (const auto& [json, error] : cases) EXPECT_EQ(read_error(json), error) << json;
}

// Sixty-four arrays around a scalar are accepted, but 64 arrays around an empty object make 65
// containers and are refused. A tag object is not counted as a level, which is why 63 arrays plus
// an object plus "$integer" pass.
TEST(ValueJson, RefusesValuesNestedBeyondTheLimit) {
    const std::string too_deep = "Value is nested more than 64 arrays and objects deep";
    EXPECT_EQ(read_error(nested_arrays(64, "1")), "no error");
    EXPECT_EQ(read_error(nested_arrays(63, R"({"a":{"$integer":"AQAAAAAAAAA="}})")), "no error");
    EXPECT_EQ(read_error(nested_arrays(65)), too_deep);
    EXPECT_EQ(read_error(nested_arrays(64, "{}")), too_deep);
    EXPECT_EQ(read_error(nested_arrays(200'000)), too_deep);  // far past what the stack could recurse
    // The depth check covers a "$set" payload too, so an over-deep payload reports depth rather
    // than echoing its contents. Ten outer arrays plus 54 inside the payload make 64 and reach the
    // Set message, while 55 inside make 65 and are refused.
    EXPECT_EQ(read_error(R"({"$set":)" + nested_arrays(200'000) + "}"), too_deep);
    EXPECT_EQ(read_error(nested_arrays(10, R"({"$set":)" + nested_arrays(54) + "}")),
              "Received a Set which is no longer supported as a Convex type, with values: " + nested_arrays(54));
    EXPECT_EQ(read_error(nested_arrays(10, R"({"$set":)" + nested_arrays(55) + "}")), too_deep);

    // Alternating arrays and objects builds a value exactly max_nesting_depth containers deep.
    // Wrapping it once more through either factory is refused with the same message, so the limit
    // also holds when values are constructed, not only when they are parsed.
    Value deepest = Value::float64(1);
    for (std::size_t depth = 0; depth < Value::max_nesting_depth; ++depth) {
        deepest = (depth % 2 == 0 ? Value::array({deepest}) : Value::object({{"k", deepest}})).value();
    }
    EXPECT_EQ(Value::array({deepest}).error().message, too_deep);
    EXPECT_EQ(Value::object({{"k", deepest}}).error().message, too_deep);
    // The deepest value that can be constructed must also read back from its own JSON, so the
    // writer and the reader agree on where the limit falls.
    EXPECT_EQ(Value::from_json(deepest.to_json()), deepest);
}

// export_json trades exactness for readability. Integers become decimal strings, non-finite floats
// become names, and every NaN becomes "NaN" whatever its sign or payload. Bytes become untagged
// base64 strings. Negative zero stays a number, and object keys are still sorted.
TEST(ValueJson, ExportsAPlainFormForDisplay) {
    const struct {
        Value value;
        std::string_view json;
    } cases[] = {
        {Value(), "null"},
        {Value::int64(-3), R"("-3")"},
        {Value::int64(std::numeric_limits<std::int64_t>::min()), R"("-9223372036854775808")"},
        {Value::float64(std::numeric_limits<double>::quiet_NaN()), R"("NaN")"},
        {float_bits(0xFFF8000000000001), R"("NaN")"},
        {Value::float64(infinity), R"("Infinity")"},
        {Value::float64(-infinity), R"("-Infinity")"},
        {Value::float64(-0.0), "-0.0"},
        {Value::float64(1.5), "1.5"},
        {Value::boolean(false), "false"},
        {Value::from("x"), R"("x")"},
        {Value::bytes({1, 2, 3}), R"("AQID")"},
        {object_of({{"b", array_of({Value::int64(7)})}, {"a", Value::bytes({255})}}), R"({"a":"/w==","b":["7"]})"},
    };
    for (const auto& [value, json] : cases) EXPECT_EQ(value.export_json().dump(), json) << json;
}

}  // namespace
}  // namespace tidewell::sync
