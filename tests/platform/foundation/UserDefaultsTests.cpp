/*
 * Checks that InMemoryUserDefaults hands back a stored value only through the read that matches
 * its stored type, and answers nullopt for every other read and for a missing key.
 */
#include "support/platform/foundation/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(UserDefaults, TypedReadsSeeOnlyValuesOfTheirType) {
    InMemoryUserDefaults defaults;
    ASSERT_TRUE(defaults.apply({{"data", Data{1, 2, 3}},
                                {"double", 1.5},
                                {"integer", std::int64_t{7}},
                                {"flag", true},
                                {"text", std::string("12")}}));

    EXPECT_EQ(defaults.data("data"), (Data{1, 2, 3}));
    EXPECT_EQ(defaults.data("text"), std::nullopt);
    EXPECT_EQ(defaults.number("double"), 1.5);
    // A stored 64-bit integer is readable as a number and comes back widened to 7.0, while a bool
    // and the text "12" are not read as numbers.
    EXPECT_EQ(defaults.number("integer"), 7.0);
    EXPECT_EQ(defaults.number("text"), std::nullopt);
    EXPECT_EQ(defaults.number("flag"), std::nullopt);
    EXPECT_EQ(defaults.boolean("flag"), true);
    EXPECT_EQ(defaults.boolean("integer"), std::nullopt);
    EXPECT_EQ(defaults.number("missing"), std::nullopt);
}

}  // namespace
}  // namespace tidewell::platform
