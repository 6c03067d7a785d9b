/*
 * Checks Backoff, which turns a failure count and a 32-bit random draw into a delay. Each fail()
 * takes exactly one draw. The cap starts at the initial delay and doubles with each failure up to
 * the maximum. The cap is then scaled by a jitter of the draw's top 24 bits over 2^24, in float
 * seconds, and rounded to nanoseconds. reset() sets the count back to zero.
 */
#include "sync/client/sync/backoff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tidewell::sync {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Initial cap 100 ms, maximum 15 s.
Backoff standard_backoff() {
    return Backoff(100ms, 15s);
}

// Hands out the given values in turn and counts the draws.
struct ScriptedRandom {
    std::vector<std::uint32_t> values;
    std::size_t draws = 0;
    // at() throws if fail() draws more values than were scripted.
    std::uint32_t operator()() { return values.at(draws++); }
};

nanoseconds fail_with(Backoff& backoff, std::uint32_t value) {
    ScriptedRandom random{{value}};
    const auto delay = backoff.fail(random);
    // Each failure takes exactly one draw.
    EXPECT_EQ(random.draws, 1u);
    return delay;
}

// The delays follow from single-precision arithmetic: the cap in float seconds
// (0.1f is not exactly 0.1) times the jitter, back to the nearest nanosecond.
TEST(Backoff, CapsDoubleFromOneHundredMillisecondsToFifteenSeconds) {
    struct Step {
        nanoseconds cap;
        nanoseconds delay_at_largest_random;  // jitter 16777215 × 2^-24
        nanoseconds delay_at_half;            // jitter exactly 0.5
    };
    // At 0xFFFFFFFF the jitter is 16777215 × 2^-24, about 0.99999994, so each delay lies just
    // under its cap; 0x80000000 shifted down by 8 bits gives 2^23, exactly half.
    const std::vector<Step> steps = {
        {100ms, nanoseconds(99'999'994), nanoseconds(50'000'001)},
        {200ms, nanoseconds(199'999'988), nanoseconds(100'000'001)},
        {400ms, nanoseconds(399'999'976), nanoseconds(200'000'003)},
        {800ms, nanoseconds(799'999'952), nanoseconds(400'000'006)},
        {1600ms, nanoseconds(1'599'999'905), nanoseconds(800'000'012)},
        {3200ms, nanoseconds(3'199'999'809), nanoseconds(1'600'000'024)},
        {6400ms, nanoseconds(6'399'999'619), nanoseconds(3'200'000'048)},
        {12800ms, nanoseconds(12'799'999'237), nanoseconds(6'400'000'095)},
        {15s, nanoseconds(14'999'999'046), nanoseconds(7'500'000'000)},
        {15s, nanoseconds(14'999'999'046), nanoseconds(7'500'000'000)},
    };
    auto at_largest = standard_backoff();
    auto at_half = standard_backoff();
    // The ninth failure's doubled cap, 100 ms × 2^8 = 25.6 s, is held to 15 s, and so is the
    // tenth.
    for (std::size_t count = 0; count < steps.size(); ++count) {
        SCOPED_TRACE(::testing::Message() << "failures before: " << count);
        const auto largest = fail_with(at_largest, 0xFFFF'FFFF);
        EXPECT_EQ(largest, steps[count].delay_at_largest_random);
        EXPECT_LT(largest, steps[count].cap);
        EXPECT_EQ(fail_with(at_half, 0x8000'0000), steps[count].delay_at_half);
        EXPECT_EQ(at_largest.failure_count(), count + 1);
    }
}

TEST(Backoff, RandomValuesBelow256GiveNoDelayAtAll) {
    auto backoff = standard_backoff();
    // Draws of 0 and 255 shift down to a jitter of 0, yet still count as the first two failures,
    // so the draw of 256 meets the third cap: 0.4 s × 2^-24 ≈ 23.8 ns, which rounds to 24 ns.
    EXPECT_EQ(fail_with(backoff, 0), 0ns);
    EXPECT_EQ(fail_with(backoff, 255), 0ns);
    EXPECT_EQ(fail_with(backoff, 256), 24ns) << "the smallest jitter, 2^-24 of the third cap, 400 ms";
}

TEST(Backoff, SaturatedMultiplierStillCapsAtTheMaximum) {
    auto backoff = standard_backoff();
    // Forty failures push the doubling far past 15 s; the delay must still be held to the cap.
    for (int failure = 0; failure < 40; ++failure) fail_with(backoff, 0);
    EXPECT_EQ(backoff.failure_count(), 40u);
    // In float, 15 × 0.99999994 lies nearer the float just below 15 than to 15 itself, so the
    // delay is 14.999999046 s.
    EXPECT_EQ(fail_with(backoff, 0xFFFF'FFFF), nanoseconds(14'999'999'046));
}

TEST(Backoff, AProductBeyondTheDurationRangeIsTheMaximum) {
    // The initial delay is above half the nanosecond range, so the second cap, twice it, is beyond
    // the duration type; that product counts as the largest duration and is then held to the 1 s
    // maximum, so a half jitter gives 500 ms.
    Backoff backoff(nanoseconds::max() / 2 + 1ns, 1s);
    fail_with(backoff, 0);
    EXPECT_EQ(fail_with(backoff, 0x8000'0000), 500ms);
}

TEST(Backoff, ResetStartsAgainAtOneHundredMilliseconds) {
    auto backoff = standard_backoff();
    for (int failure = 0; failure < 5; ++failure) fail_with(backoff, 0);
    backoff.reset();
    EXPECT_EQ(backoff.failure_count(), 0u);
    // After reset() the first cap is 100 ms again, giving the same 99,999,994 ns as a fresh
    // Backoff.
    EXPECT_EQ(fail_with(backoff, 0xFFFF'FFFF), nanoseconds(99'999'994));
}

}  // namespace
}  // namespace tidewell::sync
