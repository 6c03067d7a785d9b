/*
 * Checks that Value comparison is a total order. Kind decides first, ranking null, int64, float64,
 * boolean, string, bytes, array and object in that order. Within floats the order runs from
 * negative NaNs, through −infinity, −0.0, 0.0 and +infinity, up to positive NaNs, so values that
 * compare equal as numbers can still differ. Strings and bytes compare byte by byte, with a proper
 * prefix first. Arrays compare element by element, and objects compare key then value.
 */
#include "sync/protocol/Value.h"

#include "ValueBuilders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <vector>

namespace tidewell::sync {
namespace {

using test::array_of;
using test::float_bits;
using test::infinity;
using test::object_of;

// Renders a value through to_json so that failure messages show which pair was at fault.
std::string shown(const Value& value) {
    return value.to_json().dump();
}

TEST(ValueOrder, IsATotalOrderByKindThenContent) {
    // Strictly ascending; every pair is checked both ways.
    const std::vector<Value> ascending = {
        Value(),
        Value::int64(std::numeric_limits<std::int64_t>::min()),
        Value::int64(-1),
        Value::int64(5),
        float_bits(0xFFF8000000000001),  // −NaN
        float_bits(0xFFF8000000000000),
        Value::float64(-infinity),
        Value::float64(-1.0),
        Value::float64(-5e-324),
        Value::float64(-0.0),
        Value::float64(0.0),
        Value::float64(5e-324),
        Value::float64(1.0),
        Value::float64(infinity),
        float_bits(0x7FF0000000000001),  // +NaN, signalling
        float_bits(0x7FF8000000000000),
        Value::boolean(false),
        Value::boolean(true),
        Value::from(""),
        Value::from("B"),
        Value::from("a"),
        Value::from("ab"),
        Value::from("b"),
        Value::from("\u00e9"),  // bytes C3 A9 follow every ASCII letter
        Value::bytes({}),
        Value::bytes({0}),
        Value::bytes({0, 0}),
        Value::bytes({1}),
        Value::bytes({255}),
        array_of({}),
        array_of({Value()}),
        array_of({Value::float64(1)}),
        array_of({Value::float64(1), Value::float64(0)}),
        array_of({Value::float64(2)}),
        object_of({}),
        object_of({{"a", Value::float64(1)}}),
        object_of({{"a", Value::float64(1)}, {"b", Value::float64(0)}}),
        object_of({{"a", Value::float64(2)}}),
        object_of({{"b", Value::float64(0)}}),
    };
    // Each value must equal itself and its own JSON round trip. Then every later value in the list
    // is compared against it in both directions, which covers all n(n−1)/2 pairs.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        EXPECT_EQ(ascending[i].cmp(ascending[i]), std::strong_ordering::equal) << shown(ascending[i]);
        EXPECT_EQ(ascending[i], Value::from_json(ascending[i].to_json()).value()) << shown(ascending[i]);
        for (std::size_t j = i + 1; j < ascending.size(); ++j) {
            EXPECT_LT(ascending[i], ascending[j]) << shown(ascending[i]) << " < " << shown(ascending[j]);
            EXPECT_GT(ascending[j], ascending[i]) << shown(ascending[j]) << " > " << shown(ascending[i]);
            EXPECT_NE(ascending[i], ascending[j]);
        }
    }
}

// Because kind is compared before content, the largest int64 still ranks below −infinity, and 1
// never equals 1.0.
TEST(ValueOrder, NeverComparesIntegersWithFloatsAsNumbers) {
    EXPECT_LT(Value::int64(5), Value::float64(1.0));
    EXPECT_LT(Value::int64(std::numeric_limits<std::int64_t>::max()), Value::float64(-infinity));
    EXPECT_NE(Value::int64(1), Value::float64(1.0));
}

TEST(ValueOrder, FloatsAreEqualExactlyWhenTheirBitsAre) {
    EXPECT_NE(Value::float64(-0.0), Value::float64(0.0));
    EXPECT_LT(Value::float64(-0.0), Value::float64(0.0));
    EXPECT_EQ(float_bits(0x7FF8000000000001), float_bits(0x7FF8000000000001));
    EXPECT_NE(float_bits(0x7FF8000000000001), float_bits(0x7FF8000000000002));
    // These two are equal only because 0.1+0.2 rounds to exactly the bits of the literal
    // 0.30000000000000004, not because the comparison allows any tolerance.
    EXPECT_EQ(Value::float64(0.1 + 0.2), Value::float64(0.30000000000000004));
}

}  // namespace
}  // namespace tidewell::sync
