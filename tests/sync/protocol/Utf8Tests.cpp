#include "sync/protocol/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tidewell::sync {
namespace {

TEST(Utf8Lossy, KeepsWellFormedTextAndReplacesEachByteOfAMalformedSequence) {
    const struct {
        std::string_view bytes;
        std::string_view text;
    } cases[] = {
        {"", ""},
        {"caf\xC3\xA9 \xF0\x9F\x8C\x8A", "caf\xC3\xA9 \xF0\x9F\x8C\x8A"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        // Overlong, surrogate and beyond U+10FFFF: one U+FFFD per byte.
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // A sequence cut short by the end, or by a character, loses only its own bytes.
        {"x\xE2\x82", "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE2\x82"
         "a",
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(utf8_lossy(c.bytes), c.text);
    }
}

}  // namespace
}  // namespace tidewell::sync
