/*
 * Checks SerializedArgs, which keeps function arguments as JSON text: from_args writes a list of
 * values as one compact array, from_slice keeps a single value as given, and equality compares the
 * text alone. It also checks QueryId's display and ordering.
 */
#include "sync/protocol/QueryId.h"
#include "sync/protocol/SerializedArgs.h"

#include <gtest/gtest.h>

namespace tidewell::sync {
namespace {

TEST(SerializedArgs, FromArgsWritesTheCompactArrayInObjectKeyOrder) {
    // Even a single argument is wrapped in an array, and no arguments give an empty array.
    EXPECT_EQ(SerializedArgs::from_args({Json::object()})->text(), "[{}]");
    EXPECT_EQ(SerializedArgs::from_args({})->text(), "[]");
    const auto args = Json::parse(R"({"minutes": 25, "blocklistIds": ["a", "b"], "note": null})");
    EXPECT_EQ(SerializedArgs::from_args({args, true})->text(),
              R"([{"minutes":25,"blocklistIds":["a","b"],"note":null},true])");
}

TEST(SerializedArgs, FromArgsRefusesTextThatIsNotUtf8) {
    // A string holding an invalid UTF-8 byte makes from_args return an error rather than text.
    EXPECT_FALSE(SerializedArgs::from_args({Json("\xFF")}));
}

TEST(SerializedArgs, FromSliceKeepsOneValueExactlyAsWritten) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {R"([{"a" : 1}])", R"([{"a" : 1}])"},
        {" \n[1, 2]\t ", "[1, 2]"},
        {"5", "5"},
        {"\"x\"", "\"x\""},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        // Spacing inside the value is kept, and only whitespace around it is dropped.
        EXPECT_EQ(SerializedArgs::from_slice(bytes)->text(), text);
    }
}

TEST(SerializedArgs, FromSliceRefusesAnythingButOneValue) {
    for (const std::string bytes : {"", "[1", "[1] [2]", "{} x", "nul"}) {
        SCOPED_TRACE(bytes);
        const auto args = SerializedArgs::from_slice(bytes);
        ASSERT_FALSE(args);
        EXPECT_FALSE(args.error().message.empty());
        // The message must not carry the JSON library's exception prefix.
        EXPECT_FALSE(args.error().message.starts_with("[json.exception"));
    }
}

TEST(SerializedArgs, EqualOnlyWhenTheTextsAreEqual) {
    EXPECT_EQ(*SerializedArgs::from_slice("[1,2]"), SerializedArgs("[1,2]"));
    // The same values spaced differently compare unequal, since only the text is compared.
    EXPECT_NE(*SerializedArgs::from_slice("[1, 2]"), *SerializedArgs::from_slice("[1,2]"));
}

TEST(QueryId, DisplaysAsItsNumber) {
    EXPECT_EQ(QueryId{7}.to_string(), "7");
    EXPECT_EQ(QueryId{4294967295}.to_string(), "4294967295");
    // Ordering is numeric, not by text: 2 sorts before 10.
    EXPECT_LT(QueryId{2}, QueryId{10});
}

}  // namespace
}  // namespace tidewell::sync
