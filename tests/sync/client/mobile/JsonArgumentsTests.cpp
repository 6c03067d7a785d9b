/*
 * Checks two things: how named JSON argument texts are read into Values, and how a direct
 * function's result becomes either a JSON string or a ClientError. parse_json_args takes name–text
 * pairs and returns a map keyed by name. A plain JSON number comes back as a Float64, while the
 * tagged "$integer" form gives an Int64. A text that is not JSON, or JSON that is not a valid
 * Convex value, throws a runtime_error whose message starts with one of two prefixes and carries
 * some detail after it.
 */
#include "sync/client/mobile/json_arguments.h"

#include "sync/client/app/ConvexEncodable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace tidewell::sync {
namespace {

// Puts one text under the name "x" so each case can be read on its own.
Value value_of(const std::string& text) {
    return parse_json_args({{"x", text}}).at("x");
}

TEST(ParseJsonArgs, ReadsEachTextAsAValueKeyedByName) {
    // Covers three kinds: the tagged "$integer" object, a string whose escaped slash "\/" reads as
    // "a/b", and the bare number 25, which reads as a float rather than an integer.
    const auto values = parse_json_args({{"b", R"({"$integer":"AQAAAAAAAAA="})"}, {"a", R"("a\/b")"}, {"c", "25"}});
    EXPECT_EQ(values.at("a"), Value::from("a/b"));
    EXPECT_EQ(values.at("b"), Value::int64(1));
    EXPECT_EQ(values.at("c"), Value::float64(25.0));
    // No arguments give an empty map, not a fault.
    EXPECT_TRUE(parse_json_args({}).empty());
}

// The writer's texts for every number case read back as the same float, the
// sign of zero included.
TEST(ParseJsonArgs, ArgumentNumbersReadBackExactly) {
    for (const double number : {25.0, -0.0, 0.0, 1e20, -3.5, 1e300, 5e-324}) {
        const Value read = value_of(convexEncode(number));
        ASSERT_EQ(read.kind(), Value::Kind::Float64) << number;
        const double back = std::get<double>(read.variant());
        EXPECT_EQ(back, number);
        EXPECT_EQ(std::signbit(back), std::signbit(number)) << convexEncode(number);
    }
    // Negative zero keeps its sign inside an array and inside an object as well as at the top
    // level.
    const Value nested = value_of(R"([-0,{"k":-0}])");
    const auto& elements = std::get<Value::Array>(nested.variant());
    EXPECT_TRUE(std::signbit(std::get<double>(elements[0].variant())));
    EXPECT_TRUE(std::signbit(std::get<double>(std::get<Value::Object>(elements[1].variant()).at("k").variant())));
    // A "-0" inside a string, even after an escaped quote, stays text and is not read as a number.
    EXPECT_EQ(value_of(R"(["-0","a\"-0"])"), Value::array({Value::from("-0"), Value::from("a\"-0")}).value());
    // The exponent form of negative zero keeps its sign, and a nonzero negative fraction reads as
    // a plain float.
    EXPECT_TRUE(std::signbit(std::get<double>(value_of("-0e0").variant())));
    EXPECT_EQ(std::get<double>(value_of("-0.5").variant()), -0.5);
}

TEST(ParseJsonArgs, UnreadableTextIsAFaultNamingWhatIsWrong) {
    const struct {
        std::string text;
        std::string prefix;
    } cases[] = {
        {"{", "Invalid JSON data from FFI: "},
        {"-01", "Invalid JSON data from FFI: "},
        {R"({"$set":[]})", "Invalid Convex data from FFI: "},
        {R"({"$integer":"AQ=="})", "Invalid Convex data from FFI: "},
    };
    // "-01" has a leading zero, which JSON forbids, so it fails as JSON; {"$set":[]} and the short
    // "$integer" payload are valid JSON and fail as Convex data instead.
    for (const auto& [text, prefix] : cases) {
        try {
            parse_json_args({{"x", text}});
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& fault) {
            // rfind(prefix, 0) returns 0 only when the message starts with the prefix; the next
            // check requires some detail after it.
            EXPECT_EQ(std::string(fault.what()).rfind(prefix, 0), 0U) << fault.what();
            EXPECT_GT(std::string(fault.what()).size(), prefix.size()) << text;
        }
    }
}

TEST(HandleDirectFunctionResult, MapsEachResult) {
    const Value data = Value::object({{"code", Value::from("LIMIT")}, {"n", Value::int64(1)}}).value();
    // The object comes back with "a" before "b" even though it was given in the other order, with
    // null for the empty Value and with 25.0 keeping its fraction.
    EXPECT_EQ(handle_direct_function_result(Value::object({{"b", Value::float64(25.0)}, {"a", Value()}}).value()),
              std::string(R"({"a":null,"b":25.0})"));
    EXPECT_EQ(handle_direct_function_result(ErrorMessage{"Server Error"}),
              std::unexpected(ClientError::server("Server Error")));
    // The convex error carries only the data, encoded as Convex JSON with the Int64 in "$integer"
    // form; the text "dropped message" does not appear in it.
    EXPECT_EQ(handle_direct_function_result(ConvexError{"dropped message", data}),
              std::unexpected(ClientError::convex(R"({"code":"LIMIT","n":{"$integer":"AQAAAAAAAAA="}})")));
}

}  // namespace
}  // namespace tidewell::sync
