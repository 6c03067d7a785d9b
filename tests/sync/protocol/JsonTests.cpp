#include "sync/protocol/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::sync {
namespace {

// The reader builds its own tree: it must come out as the library's reader
// builds it, key order and repeated keys included, and refuse what that
// reader refuses with the same words.
TEST(Json, ReadsTextAsTheLibraryReadsIt) {
    const std::vector<std::string> texts{
        "null",
        "true",
        R"("a string that is longer than the short-string buffer")",
        "-12",
        "18446744073709551615",
        "1.5e300",
        "[]",
        "{}",
        R"({"z":1,"a":[true,null,{"k":"v"}],"m":{}})",
        R"({"a":1,"b":2,"a":{"replaced":"in place"},"c":3})",
        R"({"f1":1,"f2":"two","f3":[3],"f4":{"x":4},"f5":5.5,"f6":null,"f7":false,"f8":"eight","f9":9,"f10":[[10]],"f11":{"y":{"z":11}}})",
        R"([{"one":1},{"one":1,"two":2},[{"deep":{"er":["est"]}}],"tail"])",
        " \n\t{\"spaced\" : [ 1 , 2 ] } \r\n",
    };
    for (const auto& text : texts) {
        const auto read = parse_json_text(text);
        ASSERT_TRUE(read) << text << ": " << read.error().message;
        EXPECT_EQ(read->dump(), Json::parse(text).dump()) << text;
    }

    // The library's words, after the identifier it puts in front of them.
    const auto library_refusal = [](const std::string& text) -> std::string {
        try {
            return "read as " + Json::parse(text).dump();
        } catch (const nlohmann::json::parse_error& error) {
            const std::string what = error.what();
            return what.substr(what.find("] ") + 2);
        }
    };
    for (const std::string text : {"", "{", R"({"a" 1})", "[1,]", "tru", R"({"a":1} x)", "[1] [2]"}) {
        const auto read = parse_json_text(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().message, library_refusal(text)) << text;
    }
}

}  // namespace
}  // namespace tidewell::sync
