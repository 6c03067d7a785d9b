/*
 * Checks that Uuid::random gives version-4 values with 36-character lower-case hyphenated text and
 * no repeats. It also checks that parse accepts either letter case, round-trips with text(), and
 * refuses text whose length, hyphen places, digits or framing are wrong.
 */
#include "platform/async/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace tidewell::platform {
namespace {

TEST(Uuid, RandomIsVersionFourWithRfcVariantInLowerCaseHyphenatedText) {
    const Uuid uuid = Uuid::random();
    const std::string text = uuid.text();
    // 36 is 32 hex digits plus four hyphens.
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(uuid.version(), 4);
    EXPECT_EQ(text[14], '4');
    // Index 19 is the first digit of the fourth group; its top two bits are fixed at 10, so only
    // 8, 9, a or b can appear.
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            EXPECT_EQ(text[index], '-') << text;
        } else {
            EXPECT_NE(std::string_view("0123456789abcdef").find(text[index]), std::string_view::npos) << text;
        }
    }
}

TEST(Uuid, RandomValuesDiffer) {
    std::set<Uuid> seen;
    // std::set drops values that compare equal, so a size of 1000 afterwards means no two draws
    // matched.
    for (int index = 0; index < 1000; ++index) seen.insert(Uuid::random());
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, ParseRoundTripsAndAcceptsUpperCase) {
    const auto parsed = Uuid::parse("6BA7B810-9DAD-41D1-80B4-00C04FD430C8");
    ASSERT_TRUE(parsed);
    // Upper-case input is kept as bytes, so text() writes it back in lower case.
    EXPECT_EQ(parsed->text(), "6ba7b810-9dad-41d1-80b4-00c04fd430c8");
    // bytes() follows text order: the first two digits make byte 0 and the last two make byte 15.
    EXPECT_EQ(parsed->bytes()[0], 0x6B);
    EXPECT_EQ(parsed->bytes()[15], 0xC8);

    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::parse(random.text()), random);
}

TEST(Uuid, ParseRejectsMalformedText) {
    for (const std::string_view text : {
             "",
             "6ba7b810-9dad-41d1-80b4-00c04fd430c",    // one digit short
             "6ba7b810-9dad-41d1-80b4-00c04fd430c8a",  // one digit long
             "6ba7b8109dad41d180b400c04fd430c8",       // no hyphens
             "6ba7b810-9dad-41d1-80b400c04fd430c8-",   // hyphen misplaced
             "6ba7b810-9dad-41d1-80b4-00c04fd430cg",   // not hex
             "{6ba7b810-9dad-41d1-80b4-00c04fd430c}",
             "6ba7b810 9dad 41d1 80b4 00c04fd430c8",
         }) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

}  // namespace
}  // namespace tidewell::platform
