/*
 * Checks that appleScriptStringLiteral wraps text in double quotes and escapes backslashes and
 * quotes, so embedded text cannot close the literal.
 */
#include "platform/scripting/AppleScriptText.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(AppleScriptTextTest, EscapesBackslashesBeforeQuotesSoNothingEndsTheLiteral) {
    struct Case {
        std::string_view text;
        std::string_view literal;
    };
    // Backslashes are doubled before quotes are escaped. So the input \" becomes \\\", and the
    // escaping backslash added for the quote is not itself doubled.
    for (const auto& [text, literal] : std::initializer_list<Case>{
             {"https://a.com/", R"("https://a.com/")"},
             {R"(a\b)", R"("a\\b")"},
             {R"(a"b)", R"("a\"b")"},
             {R"(\")", R"("\\\"")"},
             {R"(x" & do shell script "y)", R"("x\" & do shell script \"y")"},
             {"", R"("")"},
         })
        EXPECT_EQ(appleScriptStringLiteral(text), literal) << text;
}

}  // namespace
}  // namespace tidewell::platform
