/*
 * Covers the two encodings of a protocol timestamp. u64_to_string and string_to_u64 write any
 * 64-bit value as twelve characters of padded base64 for eight bytes. Timestamp holds a value from
 * 0 to max_value, which equals INT64_MAX. It is built through try_from from unsigned or signed
 * integers, JSON numbers or system_clock time points, and each returns a ProtocolResult whose
 * error text is compared exactly. Further tests check stepping with succ and pred, adding and
 * subtracting durations without leaving the range, and ordering.
 */
#include "sync/protocol/CounterText.h"
#include "sync/protocol/Timestamp.h"
#include "sync/protocol/ValueBuilders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace tidewell::sync {
namespace {

using test::timestamp;

using namespace std::chrono_literals;

// 2^63 is 9223372036854775808, one past max_value, so it is the smallest number the range check
// must refuse.
constexpr std::uint64_t two_to_63 = std::uint64_t{1} << 63;

// A success maps to "no error", so comparing it with an expected error text still fails with a
// readable message.
std::string error_of(const ProtocolResult<Timestamp>& result) {
    return result ? "no error" : result.error().message;
}

TEST(CounterText, IsTwelveCharactersOfLittleEndianBase64) {
    const struct {
        std::uint64_t value;
        std::string_view text;
    } cases[] = {
        {0, "AAAAAAAAAAA="},
        {1, "AQAAAAAAAAA="},
        {Timestamp::max_value, "/////////38="},
        {two_to_63, "AAAAAAAAAIA="},
        {0x0102030405060708, "CAcGBQQDAgE="},
        {UINT64_MAX, "//////////8="},
    };
    // Each row is checked in both directions. The 0x0102030405060708 row fixes the byte order, and
    // UINT64_MAX shows that the counter text accepts values Timestamp itself refuses.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(u64_to_string(value), text);
        EXPECT_EQ(string_to_u64(text), value) << text;
    }
}

// Padding is optional on input: eleven characters without '=' decode like the padded twelve.
TEST(CounterText, ReadsTextWithoutPadding) {
    EXPECT_EQ(string_to_u64("AAAAAAAAAAA"), 0u);
}

// Any decoded length other than eight bytes, too short or too long, gets the same message. Bad
// characters are reported by their offset, and a last character with unused bits set is refused
// rather than truncated.
TEST(CounterText, RefusesTextThatIsNotEightBytesOfBase64) {
    const struct {
        std::string_view text;
        std::string_view error;
    } cases[] = {
        {"AAAAAAAA", "u64 must be 8 bytes"},  // 6 bytes
        {"", "u64 must be 8 bytes"},
        {"AAAAAAAAAAAAAA==", "u64 must be 8 bytes"},  // 10 bytes
        {"AAAAAAAAAAAAAAAAAAAAAAAA", "u64 must be 8 bytes"},
        {"AAAAAAAAAA#=", "Invalid base64: character at offset 10 is not in the alphabet"},
        {"AAAAAAAAAAAAAAAAAAAA#AAA", "Invalid base64: character at offset 20 is not in the alphabet"},
        {"AAAAAAAAAAB=", "Invalid base64: the last character (offset 10) has non-zero trailing bits"},
    };
    // ASSERT_FALSE ends the test before error() would be read from a successful result.
    for (const auto& [text, error] : cases) {
        const auto result = string_to_u64(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().message, error) << text;
    }
}

// Unsigned input fails above max_value with the number in the message. Signed input fails only
// below zero, because every nonnegative int64 fits.
TEST(Timestamp, ConversionsFromIntegersKeepTheSignedRange) {
    EXPECT_EQ(Timestamp::try_from(std::uint64_t{0})->value(), 0u);
    EXPECT_EQ(Timestamp::try_from(Timestamp::max_value)->value(), Timestamp::max_value);
    EXPECT_EQ(error_of(Timestamp::try_from(two_to_63)), "ts 9223372036854775808 too large");
    EXPECT_EQ(error_of(Timestamp::try_from(UINT64_MAX)), "ts 18446744073709551615 too large");

    EXPECT_EQ(Timestamp::try_from(std::int64_t{0})->value(), 0u);
    EXPECT_EQ(Timestamp::try_from(INT64_MAX)->value(), Timestamp::max_value);
    EXPECT_EQ(error_of(Timestamp::try_from(std::int64_t{-1})), "integer -1 is out of range for a timestamp");
}

// A JSON value is accepted only as an integer from 0 to max_value. A float, even a whole one like
// 5.0, a string, a bool, null, a container or an unsigned number past the range all give one
// generic message.
TEST(Timestamp, ConversionFromJsonTakesOnlyIntegersInRange) {
    EXPECT_EQ(Timestamp::try_from(Json::parse("0"))->value(), 0u);
    EXPECT_EQ(Timestamp::try_from(Json::parse("9223372036854775807"))->value(), Timestamp::max_value);
    EXPECT_EQ(Timestamp::try_from(Json(std::int64_t{42}))->value(), 42u);  // a signed JSON integer

    for (const char* text : {"9223372036854775808", "1.5", "5.0", "\"0\"", "true", "null", "[]", "{}"}) {
        EXPECT_EQ(error_of(Timestamp::try_from(Json::parse(text))), "value is not timestamp") << text;
    }
    // A negative integer is the one JSON case that gets the specific range message.
    EXPECT_EQ(error_of(Timestamp::try_from(Json::parse("-7"))), "integer -7 is out of range for a timestamp");
    // to_json writes a plain number, not the counter text used inside StateVersion.
    EXPECT_EQ(timestamp(17).to_json(), Json(17));
}

TEST(Timestamp, ConvertsToAndFromWallClockTime) {
    const auto epoch = std::chrono::system_clock::time_point{};
    // 1700000000 s plus 123456789 ns gives 1700000000123456789, so the value counts nanoseconds
    // since the epoch.
    const auto later = epoch + 1'700'000'000s + 123'456'789ns;
    EXPECT_EQ(Timestamp::try_from(later)->value(), 1'700'000'000'123'456'789u);
    EXPECT_EQ(timestamp(1'700'000'000'123'456'789u).to_system_time(), later);
    EXPECT_EQ(Timestamp::try_from(epoch)->value(), 0u);
    // One nanosecond before the epoch is already refused, since no timestamp is negative.
    EXPECT_EQ(error_of(Timestamp::try_from(epoch - 1ns)), "SystemTime before 1970");
    EXPECT_EQ(Timestamp::max().to_system_time().time_since_epoch().count(), INT64_MAX);
}

// succ and pred return results: at max and at 0 they fail with the value in the message instead of
// wrapping.
TEST(Timestamp, StepsStopAtTheEnds) {
    EXPECT_EQ(error_of(Timestamp::max().succ()), "timestamp 9223372036854775807 already at max");
    EXPECT_EQ(error_of(Timestamp::min().pred()), "timestamp 0 already at min");
    EXPECT_EQ(timestamp(1).pred()->value(), 0u);
    EXPECT_EQ(timestamp(Timestamp::max_value - 1).succ(), Timestamp::max());
}

// add reports "overflow i64" when the sum passes max_value, as 1 + max_value = 2^63 does, and
// "overflow u64" when the unsigned sum itself wraps, as 2 + UINT64_MAX does. sub fails whenever
// the duration is at least the timestamp, even when they are equal, as 10 - 10 and 1000000 - 1ms
// show. The duration is printed in the largest fitting unit with trailing zeros dropped, so 7250
// ns prints as 7.25µs.
TEST(Timestamp, ArithmeticRefusesToLeaveTheRange) {
    using Duration = Timestamp::Duration;
    const struct {
        ProtocolResult<Timestamp> result;
        std::string_view expected;
    } cases[] = {
        {timestamp(10).add(Duration(5)), "15"},
        {timestamp(1).add(Duration(Timestamp::max_value - 1)), "9223372036854775807"},
        {timestamp(1).add(Duration(Timestamp::max_value)), "timestamp 1 + 9223372036.854775807s overflow i64"},
        {timestamp(2).add(Duration(UINT64_MAX)), "timestamp 2 + 18446744073.709551615s overflow u64"},
        {timestamp(Timestamp::max_value).add(1500ms), "timestamp 9223372036854775807 + 1.5s overflow i64"},
        {timestamp(10).sub(Duration(9)), "1"},
        {timestamp(10).sub(Duration(10)), "timestamp 10 already greater than 10ns"},
        {timestamp(10).sub(Duration(11)), "timestamp 10 already greater than 11ns"},
        {timestamp(1'000'000).sub(1ms), "timestamp 1000000 already greater than 1ms"},
        {timestamp(5'000).sub(Duration(2'500'001)), "timestamp 5000 already greater than 2.500001ms"},
        {timestamp(5'000).sub(7us), "timestamp 5000 already greater than 7µs"},
        {timestamp(5'000).sub(Duration(7'250)), "timestamp 5000 already greater than 7.25µs"},
        {timestamp(0).sub(Duration(0)), "timestamp 0 already greater than 0ns"},
        {timestamp(5).sub(3s), "timestamp 5 already greater than 3s"},
    };
    // A success prints its value and a failure its message, so both kinds share the expected
    // column.
    for (const auto& [result, expected] : cases) {
        EXPECT_EQ(result ? std::to_string(result->value()) : result.error().message, expected);
    }
}

TEST(Timestamp, OrdersAsItsValue) {
    EXPECT_LT(timestamp(1), timestamp(2));
    EXPECT_EQ(timestamp(7), timestamp(7));
    // A default-constructed Timestamp equals min(), the value 0.
    EXPECT_EQ(Timestamp(), Timestamp::min());
}

}  // namespace
}  // namespace tidewell::sync
