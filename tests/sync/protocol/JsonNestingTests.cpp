/*
 * Checks that JSON nested deeper than max_json_nesting_depth is refused with one fixed message
 * wherever it enters or leaves the protocol: reading text, writing a tree to compact text, reading
 * client messages, and writing or rendering them. Each test pairs a case at exactly the limit,
 * which must succeed, with cases past it, so the bound is inclusive.
 */
#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/Diagnostic.h"
#include "sync/protocol/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

// Every refusal path below is compared against this one text, so all of them must report the same
// wording.
const std::string json_too_deep = "JSON is nested more than 128 arrays and objects deep";

// `depth` arrays, one inside the other, built without recursion.
Json nested_json_arrays(std::size_t depth) {
    // Each pass appends one empty array and steps into it: depth 1 returns a lone empty array,
    // depth 3 returns [[[]]]. Keeping a pointer instead of recursing lets the 20,000-level trees
    // be built without using stack per level.
    Json root = Json::array();
    Json* innermost = &root;
    for (std::size_t level = 1; level < depth; ++level) {
        innermost->push_back(Json::array());
        innermost = &innermost->back();
    }
    return root;
}

std::string nested_text(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A success becomes the marker "read", so a wrongly accepted text shows up as a mismatch against
// json_too_deep rather than as a crash.
std::string error_of(const ProtocolResult<Json>& result) {
    return result ? "read" : result.error().message;
}

TEST(JsonNesting, TextNestedBeyondTheLimitIsRefusedBeforeItIsRead) {
    EXPECT_TRUE(parse_json_text(nested_text(max_json_nesting_depth)));
    // Brackets inside strings, including after an escaped quote, must not count toward the depth.
    EXPECT_TRUE(parse_json_text(R"(["[[[[", {"a": "\"]]]"}])"));
    // The 20,000 and 60,000 levels once overflowed the stack of the sanitized
    // and the release builds.
    for (const std::size_t depth : {max_json_nesting_depth + 1, std::size_t{20'000}, std::size_t{60'000}}) {
        EXPECT_EQ(error_of(parse_json_text(nested_text(depth))), json_too_deep) << depth;
        // The same depths placed as an object member must fail with the same words; the enclosing
        // object is one more level.
        EXPECT_EQ(error_of(parse_json_text(R"({"type":"Transition","x":)" + nested_text(depth) + "}")), json_too_deep)
            << depth;
    }
}

TEST(JsonNesting, TreesNestedBeyondTheLimitAreNotWritten) {
    // Writing uses the same bound as reading: a tree exactly at the limit writes, while 20,000
    // levels return an error instead of text.
    EXPECT_TRUE(to_compact_text(nested_json_arrays(max_json_nesting_depth)));
    const auto deep = to_compact_text(nested_json_arrays(20'000));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, json_too_deep);
}

TEST(JsonNesting, MessagesCarryingDeepArgumentsOrEventsAreRefused) {
    Json mutation = {{"type", "Mutation"}, {"requestId", 1}, {"udfPath", "a:b"}};
    mutation["args"] = nested_json_arrays(20'000);
    const auto read_mutation = ClientMessage::try_from(std::move(mutation));
    ASSERT_FALSE(read_mutation);
    EXPECT_EQ(read_mutation.error().message, json_too_deep);

    Json event = {{"type", "Event"}, {"eventType", "e"}};
    event["event"] = nested_json_arrays(20'000);
    const auto read_event = ClientMessage::try_from(std::move(event));
    ASSERT_FALSE(read_event);
    EXPECT_EQ(read_event.error().message, json_too_deep);
}

TEST(JsonNesting, ADeepEventIsNeitherWrittenNorRenderedInFull) {
    // Writing the message to JSON refuses the deep event, but diagnostic_text still produces a
    // line, putting the refusal message where the array's contents would be; the shallow case
    // below shows two levels rendered in full.
    const ClientMessage message{ClientMessage::Event{ClientEvent{"e", nested_json_arrays(20'000)}}};
    const auto json = message.to_json();
    ASSERT_FALSE(json);
    EXPECT_EQ(json.error().message, json_too_deep);
    EXPECT_EQ(diagnostic_text(message),
              R"(Event(ClientEvent { event_type: "e", event: Array()" + json_too_deep + ") })");

    const ClientMessage shallow{ClientMessage::Event{ClientEvent{"e", nested_json_arrays(2)}}};
    EXPECT_EQ(diagnostic_text(shallow), R"(Event(ClientEvent { event_type: "e", event: Array([[]]) }))");
}

}  // namespace
}  // namespace tidewell::sync
