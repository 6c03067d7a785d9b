/*
 * Checks the wrappers that decode tagged JSON values. ConvexInt reads the tagged integer object
 * and keeps as many low little-endian bytes as its type holds, and ConvexFloat takes either a
 * plain number or the tagged float object. The optional wrappers decode missing, null or
 * differently kinded values as absent, but still fail on a tag whose payload is broken or an
 * object that is not a tag. Reading decodes both keys through JsonObjectDecoder with an empty
 * default, so the optional wrappers are tested as object members.
 */
#include "sync/client/app/ConvexFloat.h"
#include "sync/client/app/ConvexInt.h"

#include "sync/client/app/ConvexEncodable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tidewell::sync {
namespace {

using platform::decodeJsonText;
using platform::DecodingError;

struct Reading {
    OptionalConvexInt<std::int64_t> count;
    OptionalConvexFloat<double> ratio;

    static Reading fromJsonObject(platform::JsonObjectDecoder& object) {
        return {object.optional<OptionalConvexInt<std::int64_t>>("count", {}),
                object.optional<OptionalConvexFloat<double>>("ratio", {})};
    }
};

TEST(ConvexInt, ReadsTheLeadingLittleEndianBytes) {
    const std::string one = convexEncode(std::int64_t{1});
    // The eight-byte encoding of 1 decodes into a 32-bit wrapper too.
    EXPECT_EQ(decodeJsonText<ConvexInt<std::int64_t>>(one), ConvexInt<std::int64_t>(1));
    EXPECT_EQ(decodeJsonText<ConvexInt<std::int32_t>>(one), ConvexInt<std::int32_t>(1));

    const std::string above_32_bits = convexEncode((std::int64_t{1} << 32) + 5);
    // For 2^32 + 5 only the low 32 bits survive, giving 5.
    EXPECT_EQ(decodeJsonText<ConvexInt<std::int32_t>>(above_32_bits), ConvexInt<std::int32_t>(5));

    const std::string minus_one = convexEncode(std::int64_t{-1});
    EXPECT_EQ(decodeJsonText<ConvexInt<std::int64_t>>(minus_one), ConvexInt<std::int64_t>(-1));
    // The bytes of -1 read into 16 unsigned bits give 0xFFFF, and into 64 unsigned bits the
    // maximum.
    EXPECT_EQ(decodeJsonText<ConvexInt<std::uint16_t>>(minus_one), ConvexInt<std::uint16_t>(0xFFFF));
    EXPECT_EQ(decodeJsonText<ConvexInt<std::uint64_t>>(minus_one),
              ConvexInt<std::uint64_t>(std::numeric_limits<std::uint64_t>::max()));
}

TEST(ConvexInt, RefusesWhatIsNotTheTaggedForm) {
    const struct {
        std::string jsonText;
        DecodingError::Kind kind;
    } cases[] = {
        {"5", DecodingError::Kind::typeMismatch},
        {R"({"$float":"AQAAAAAAAAA="})", DecodingError::Kind::keyNotFound},
        {R"({"$integer":5})", DecodingError::Kind::typeMismatch},
        {R"({"$integer":"not base64!"})", DecodingError::Kind::dataCorrupted},
        {R"({"$integer":"AQAA"})", DecodingError::Kind::dataCorrupted},
        {"null", DecodingError::Kind::valueNotFound},
    };
    // A plain number or a non-string payload is typeMismatch, a float tag lacks the integer key so
    // it is keyNotFound, a malformed payload is dataCorrupted, and null is valueNotFound.
    for (const auto& [jsonText, kind] : cases) {
        const auto decoded = decodeJsonText<ConvexInt<std::int64_t>>(jsonText);
        ASSERT_FALSE(decoded) << jsonText;
        EXPECT_EQ(decoded.error().kind, kind) << jsonText;
    }
    // Four bytes are all a 32-bit value needs.
    EXPECT_EQ(decodeJsonText<ConvexInt<std::int32_t>>(R"({"$integer":"AQAAAA=="})"), ConvexInt<std::int32_t>(1));
}

TEST(ConvexFloat, ReadsTheTaggedFormAndPlainNumbers) {
    EXPECT_EQ(decodeJsonText<ConvexFloat<double>>("1.5"), ConvexFloat<double>(1.5));
    // The tagged float form is accepted alongside the plain number for the same value.
    EXPECT_EQ(decodeJsonText<ConvexFloat<double>>(R"({"$float":"AAAAAAAA+D8="})"), ConvexFloat<double>(1.5));
    const std::string infinity = convexEncode(std::numeric_limits<double>::infinity());
    EXPECT_EQ(decodeJsonText<ConvexFloat<double>>(infinity),
              ConvexFloat<double>(std::numeric_limits<double>::infinity()));
    // A tagged double infinity narrows to float infinity.
    EXPECT_EQ(decodeJsonText<ConvexFloat<float>>(infinity), ConvexFloat<float>(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(decodeJsonText<ConvexFloat<float>>("0.1"), ConvexFloat<float>(0.1F));

    // A quoted number, an integer tag, null, and 1e300, which lies outside float's range, all fail
    // instead of converting.
    for (const std::string jsonText : {R"("1.5")", R"({"$integer":"AQAAAAAAAAA="})", "1e300", "null"}) {
        EXPECT_FALSE(decodeJsonText<ConvexFloat<float>>(jsonText)) << jsonText;
    }
}

TEST(OptionalConvexWrappers, AbsentForMissingNullOrOtherKindsButTaggedErrorsFail) {
    const struct {
        std::string jsonText;
        std::optional<std::int64_t> count;
        std::optional<double> ratio;
    } readings[] = {
        {"{}", std::nullopt, std::nullopt},
        {R"({"count":null,"ratio":null})", std::nullopt, std::nullopt},
        {R"({"count":7,"ratio":2.5})", std::nullopt, 2.5},
        {R"({"count":"7","ratio":"2.5"})", std::nullopt, std::nullopt},
        {R"({"count":{"$integer":"BwAAAAAAAAA="},"ratio":{"$float":"AAAAAAAA+D8="}})", 7, 1.5},
    };
    for (const auto& [jsonText, count, ratio] : readings) {
        const auto decoded = decodeJsonText<Reading>(jsonText);
        ASSERT_TRUE(decoded) << jsonText;
        EXPECT_EQ(decoded->count, OptionalConvexInt<std::int64_t>(count)) << jsonText;
        EXPECT_EQ(decoded->ratio, OptionalConvexFloat<double>(ratio)) << jsonText;
    }

    // An untagged object or a broken tag fails the whole Reading instead of making the field
    // absent.
    for (const std::string jsonText :
         {R"({"count":{}})", R"({"ratio":{"value":1}})", R"({"count":{"$integer":"??"}})"}) {
        EXPECT_FALSE(decodeJsonText<Reading>(jsonText)) << jsonText;
    }
    EXPECT_EQ(decodeJsonText<OptionalConvexInt<std::int32_t>>("null"), OptionalConvexInt<std::int32_t>());
    // Out of range for float, 1e300 makes the optional absent where the plain wrapper fails.
    EXPECT_EQ(decodeJsonText<OptionalConvexFloat<float>>("1e300"), OptionalConvexFloat<float>());
    // Absent and zero are distinct values.
    EXPECT_NE(OptionalConvexInt<std::int32_t>(), OptionalConvexInt<std::int32_t>(0));
}

}  // namespace
}  // namespace tidewell::sync
