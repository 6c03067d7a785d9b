/*
 * Checks randomU32 across 256 draws: each of the 32 bits must show up both set and cleared.
 */
#include "platform/async/Random.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>

namespace tidewell::platform {
namespace {

// OR collects every bit that was ever set, and AND keeps only the bits set in every draw. A full
// OR together with a zero AND means each bit was both 1 and 0 at least once.
TEST(Random, U32SetsEveryBitAndClearsEveryBitAcrossDraws) {
    std::uint32_t anyOne = 0;
    std::uint32_t allOnes = ~std::uint32_t{0};
    for (int index = 0; index < 256; ++index) {
        const std::uint32_t value = randomU32();
        anyOne |= value;
        allOnes &= value;
    }
    EXPECT_EQ(anyOne, ~std::uint32_t{0});
    EXPECT_EQ(allOnes, 0u);
}

}  // namespace
}  // namespace tidewell::platform
