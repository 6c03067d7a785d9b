/*
 * Checks that StateVersion reads and writes its JSON form, which is either an object with
 * querySet, identity and ts keys or a three-element array in that order, with ts held as Timestamp
 * counter text. read_state_version turns a success or a failure into one string, so every table
 * row compares a single text. The tests pin the written key order, the round trip, the accepted
 * shapes and the exact message of the first fault found.
 */
#include "sync/protocol/StateVersion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tidewell::sync {
namespace {

// Returns "querySet/identity/ts" on success or the error message on failure, so accepting and
// refusing rows share one expected column.
std::string read_state_version(std::string_view text) {
    const auto version = StateVersion::try_from(Json::parse(text));
    if (!version) return version.error().message;
    return std::to_string(version->query_set) + "/" + std::to_string(version->identity) + "/" +
           std::to_string(version->ts.value());
}

TEST(StateVersion, WritesItsKeysInOrderWithTheCounterText) {
    const StateVersion version{3, 4, Timestamp::try_from(std::uint64_t{1}).value()};
    // The expected key order is querySet, identity, ts, not alphabetical, so this pins the
    // writer's insertion order as well as the counter text for ts.
    EXPECT_EQ(version.to_json().dump(), R"({"querySet":3,"identity":4,"ts":"AQAAAAAAAAA="})");
    EXPECT_EQ(StateVersion::try_from(version.to_json()), version);
}

// The rows show that key order does not matter, extra keys are ignored, querySet reaches the full
// u32 range, ts is read without padding, the array form is positional and ts reaches max_value.
TEST(StateVersion, ReadsObjectAndArrayForms) {
    const struct {
        std::string_view json;
        std::string_view expected;
    } cases[] = {
        {R"({"querySet":1,"identity":2,"ts":"AwAAAAAAAAA="})", "1/2/3"},
        {R"({"ts":"AwAAAAAAAAA=","identity":2,"querySet":1})", "1/2/3"},
        {R"({"querySet":1,"identity":2,"ts":"AwAAAAAAAAA=","extra":true})", "1/2/3"},
        {R"({"querySet":4294967295,"identity":0,"ts":"AAAAAAAAAAA"})", "4294967295/0/0"},
        {R"([1,0,"AAAAAAAAAAA="])", "1/0/0"},
        {R"({"querySet":0,"identity":0,"ts":"/////////38="})", "0/0/9223372036854775807"},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(read_state_version(json), expected) << json;
}

// Range checks on ts give the Timestamp message, while type and range faults on the u32 fields
// name u32. The array form must have exactly three elements, and any top-level value that is
// neither an object nor an array names StateVersionJson.
TEST(StateVersion, ReportsTheFirstFault) {
    const struct {
        std::string_view json;
        std::string_view error;
    } cases[] = {
        {R"({"querySet":0,"identity":0,"ts":"AAAAAAAAAIA="})", "ts 9223372036854775808 too large"},
        {R"({"querySet":-1,"identity":0,"ts":"AAAAAAAAAAA="})", "invalid value: integer `-1`, expected u32"},
        {R"({"querySet":4294967296,"identity":0,"ts":"AAAAAAAAAAA="})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"querySet":1.0,"identity":0,"ts":"AAAAAAAAAAA="})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"querySet":0,"identity":"0","ts":"AAAAAAAAAAA="})", "invalid type: string, expected u32"},
        {R"({"querySet":0,"identity":0,"ts":0})", "invalid type: integer `0`, expected a string"},
        {R"({"querySet":0,"identity":0,"ts":"AAAAAAAA"})", "u64 must be 8 bytes"},
        {R"({"querySet":0,"identity":0,"ts":"AAAAAAAAAA*="})",
         "Invalid base64: character at offset 10 is not in the alphabet"},
        {R"({"identity":0})", "missing field `querySet`"},
        {R"({"querySet":0})", "missing field `identity`"},
        {R"({"querySet":0,"identity":0})", "missing field `ts`"},
        {R"({"ts":5})", "missing field `querySet`"},  // every key is present before any is typed
        {R"([1,0])", "invalid length 2, expected struct StateVersionJson with 3 elements"},
        {R"([1,0,"AAAAAAAAAAA=",4])", "invalid length 4, expected struct StateVersionJson with 3 elements"},
        {R"("AAAAAAAAAAA=")", "invalid type: string, expected struct StateVersionJson"},
        {R"(null)", "invalid type: null, expected struct StateVersionJson"},
        {R"(true)", "invalid type: boolean `true`, expected struct StateVersionJson"},
    };
    for (const auto& [json, error] : cases) EXPECT_EQ(read_state_version(json), error) << json;
}

}  // namespace
}  // namespace tidewell::sync
