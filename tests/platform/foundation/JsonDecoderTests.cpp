/*
 * Checks that decodeJsonText<std::uint64_t> accepts only plain non-negative integers up to 2^64 −
 * 1. Each refusal must map to a DecodingError kind.
 */
#include "platform/foundation/JsonDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(JsonDecoder, CountsAreIntegersFromZeroTo64Bits) {
    const std::vector<std::pair<std::string, std::uint64_t>> accepted{
        {"0", 0},
        {"9", 9},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto& [text, expected] : accepted) {
        const auto decoded = decodeJsonText<std::uint64_t>(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error().description();
        EXPECT_EQ(*decoded, expected) << text;
    }
    // Fraction or exponent text is dataCorrupted even when whole and in range (1e19 is below
    // 2^64), as is 2^64 itself. A string is typeMismatch and null is valueNotFound.
    const std::vector<std::pair<std::string, DecodingError::Kind>> refused{
        {"-1", DecodingError::Kind::dataCorrupted},   {"9.0", DecodingError::Kind::dataCorrupted},
        {"1e19", DecodingError::Kind::dataCorrupted}, {"18446744073709551616", DecodingError::Kind::dataCorrupted},
        {"\"9\"", DecodingError::Kind::typeMismatch}, {"null", DecodingError::Kind::valueNotFound},
    };
    for (const auto& [text, kind] : refused) {
        const auto decoded = decodeJsonText<std::uint64_t>(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().kind, kind) << text;
    }
}

}  // namespace
}  // namespace tidewell::platform
