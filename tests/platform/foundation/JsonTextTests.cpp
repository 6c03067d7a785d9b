/*
 * Tests that parseJsonText bounds nesting at maximumJsonNestingDepth or at a given limit, counting
 * only brackets outside strings, and that it refuses malformed text.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/JsonText.h"

namespace tidewell::platform {
namespace {

// Alternates object and array levels, then closes them in reverse; nested(3) gives
// {"a":[{"a":1}]}.
std::string nested(std::size_t depth, std::string_view inner = "1") {
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) {
        text += level % 2 == 0 ? R"({"a":)" : "[";
    }
    text += inner;
    for (std::size_t level = depth; level > 0; --level) {
        text += (level - 1) % 2 == 0 ? "}" : "]";
    }
    return text;
}

TEST(JsonText, NestingIsBounded) {
    EXPECT_TRUE(parseJsonText(nested(maximumJsonNestingDepth)));
    EXPECT_FALSE(parseJsonText(nested(maximumJsonNestingDepth + 1)));
    // Far deeper input, closed or left open, is refused.
    EXPECT_FALSE(parseJsonText(nested(1'000'000)));
    EXPECT_FALSE(parseJsonText(std::string(1'000'000, '[')));
    // [[1]] is two levels deep, so a limit of 2 takes it and the three-level text fails.
    EXPECT_TRUE(parseJsonText(R"([[1]])", 2));
    EXPECT_FALSE(parseJsonText(R"([[[1]]])", 2));
}

TEST(JsonText, BracketsInsideStringsDoNotCount) {
    EXPECT_TRUE(parseJsonText(nested(maximumJsonNestingDepth, R"("[[[{{{\"[[")")));
    // The escaped backslash ends before the closing quote, so the next string's brackets are still
    // inside a string.
    EXPECT_TRUE(parseJsonText(R"(["\\", "[[[["])", 1));
}

TEST(JsonText, MalformedTextGivesNoValue) {
    // "01" has a leading zero, "1e400" is beyond a double, "\xff" is not UTF-8, and "[1] [2]" has
    // two top-level values.
    for (const char* text : {"", " ", "{", "[1,]", "{\"a\" 1}", "nul", "01", "1e400", "\"\xff\"", "[1] [2]"}) {
        EXPECT_FALSE(parseJsonText(text)) << text;
    }
}

}  // namespace
}  // namespace tidewell::platform
