#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/UnicodeText.h"

namespace tidewell::platform {
namespace {

TEST(UnicodeText, TrimsWhitespaceAndNewlinesOfEveryScriptAtBothEnds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  a b  ", "a b"},
        {"\t\n\v\f\rexample\r\n", "example"},
        {"\u00a0\u2003example\u3000", "example"},              // no-break, em and ideographic spaces
        {"\u0085\u2028line\u2029", "line"},                    // next line, line and paragraph separators
        {"\u200bzero width\u200b", "\u200bzero width\u200b"},  // a format character, not a space
        {"  \xe2\x80", "\xe2\x80"},                            // a cut-off sequence stops the trim
        {"\xff  ", "\xff"},
        {"über ", "über"},
        {" \u00a0 ", ""},
        {"", ""},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(trimmingWhitespaceAndNewlines(text), trimmed) << '"' << text << '"';
    }
}

TEST(UnicodeText, TellsWellFormedUTF8FromEveryKindOfMalformedSequence) {
    for (const std::string text : {"", "token.part", "über 🙂"}) {
        EXPECT_TRUE(isValidUTF8(text)) << text;
    }
    for (const std::string text :
         {"\xff", "a\x80", "\xc3", "ab\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        EXPECT_FALSE(isValidUTF8(text)) << text;  // stray, truncated, overlong, surrogate, beyond U+10FFFF
    }
}

TEST(UnicodeText, LowerCasesWithoutTheUsersLocale) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Example.COM", "example.com"},
        {"ÜBER-Straße", "über-straße"},
        {"ПРИМЕР.РФ", "пример.рф"},
        {"ΟΔΟΣ", "οδος"},
        {"TITLE İ", "title i\u0307"},  // dotted capital I keeps its dot outside Turkish
        {"\xff"
         "AB",
         "\xff"
         "ab"},
        {"", ""},
    };
    for (const auto& [text, lowered] : cases) {
        EXPECT_EQ(lowercased(text), lowered) << text;
    }
}

}  // namespace
}  // namespace tidewell::platform
