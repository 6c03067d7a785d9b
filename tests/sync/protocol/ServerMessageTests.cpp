/*
 * Reads server messages from parsed JSON through ServerMessage::try_from, checking accepted
 * messages against expected values and refused ones by their exact error text. Transitions carry
 * two versions and a list of state modifications; responses carry a success flag that decides how
 * result and errorData are read; the small messages cover pings, errors and transition chunks. A
 * malformed part anywhere fails the whole message with a single error, and the tables fix which
 * error is reported when a message breaks several rules.
 */
#include "sync/protocol/ServerMessage.h"

#include "sync/protocol/ValueBuilders.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

using test::object_of;
using test::timestamp;

ProtocolResult<ServerMessage> read_server_message(std::string_view text) {
    // Json::parse throws on bad text; every case here is valid JSON, so only the conversion in
    // try_from is under test.
    return ServerMessage::try_from(Json::parse(text));
}

// Both versions a Transition requires, written as object members without the braces so they can be
// spliced into larger texts.
constexpr std::string_view versions = R"("startVersion":{"querySet":0,"identity":0,"ts":"AAAAAAAAAAA="},)"
                                      R"("endVersion":{"querySet":1,"identity":2,"ts":"BQAAAAAAAAA="})";

std::string transition(std::string_view modifications, std::string_view extra = "") {
    // The modifications go inside the array and extra must start with a comma; an empty
    // modifications text gives an empty list.
    return R"({"type":"Transition",)" + std::string(versions) + R"(,"modifications":[)" + std::string(modifications) +
           "]" + std::string(extra) + "}";
}

TEST(ServerMessage, ReadsATransitionWithEveryModification) {
    // One of each modification kind. A null value reads as Value(), a null journal as nullopt, a
    // null errorData as Value() and a missing errorData as nullopt; key order does not matter, an
    // unknown "extra" key is ignored, and a queryId of 4294967295 is accepted.
    const auto message = read_server_message(transition(
        R"({"type":"QueryUpdated","queryId":0,"value":{"$integer":"AQAAAAAAAAA="},"logLines":["a"],"journal":"j"},)"
        R"({"type":"QueryUpdated","queryId":1,"value":null,"logLines":[],"journal":null},)"
        R"({"type":"QueryFailed","queryId":2,"errorMessage":"boom","logLines":[],"errorData":null},)"
        R"({"type":"QueryFailed","queryId":3,"errorMessage":"bad","logLines":["x","y"],"errorData":{"code":1}},)"
        R"({"type":"QueryFailed","queryId":4,"errorMessage":"plain","logLines":[]},)"
        R"({"queryId":4294967295,"type":"QueryRemoved","extra":[1]})",
        R"(,"clientClockSkew":-5,"serverTs":0)"));
    ASSERT_TRUE(message) << message.error().message;
    using SM = StateModification;
    // Designated initializers name each Transition field so the expected message reads against the
    // JSON above.
    const ServerMessage expected{ServerMessage::Transition{
        .start_version = StateVersion{0, 0, timestamp(0)},
        .end_version = StateVersion{1, 2, timestamp(5)},
        .modifications =
            {
                {SM::QueryUpdated{QueryId{0}, Value::int64(1), LogLinesMessage{{"a"}}, "j"}},
                {SM::QueryUpdated{QueryId{1}, Value(), LogLinesMessage{}, std::nullopt}},
                {SM::QueryFailed{QueryId{2}, "boom", LogLinesMessage{}, std::nullopt, Value()}},
                {SM::QueryFailed{QueryId{3}, "bad", LogLinesMessage{{"x", "y"}}, std::nullopt,
                                 object_of({{"code", Value::float64(1)}})}},
                {SM::QueryFailed{QueryId{4}, "plain", LogLinesMessage{}, std::nullopt, std::nullopt}},
                {SM::QueryRemoved{QueryId{4294967295}}},
            },
        .client_clock_skew = -5,
        .server_ts = timestamp(0),
    }};
    EXPECT_EQ(*message, expected);
}

TEST(ServerMessage, TransitionOptionalsMissingOrNullAreAbsent) {
    // A missing member and a null one must both read as absent.
    for (const auto extra : {std::string_view(""), std::string_view(R"(,"clientClockSkew":null,"serverTs":null)")}) {
        SCOPED_TRACE(extra);
        const auto message = read_server_message(transition("", extra));
        ASSERT_TRUE(message) << message.error().message;
        const auto& fields = std::get<ServerMessage::Transition>(message->content);
        EXPECT_TRUE(fields.modifications.empty());
        EXPECT_FALSE(fields.client_clock_skew);
        EXPECT_FALSE(fields.server_ts);
    }
}

TEST(ServerMessage, ResponseResultsFollowSuccessAndErrorData) {
    using Response = ServerMessage::MutationResponse;
    // failure models a failed function with no errorData key; error_data models one where
    // errorData is present, even when null, which then reads as Value().
    const auto failure = [](FunctionFailure::Message message) {
        return ResponseResult(std::unexpect, FunctionFailure{message});
    };
    const auto error_data = [](std::string message, Value data) {
        return ResponseResult(std::unexpect,
                              FunctionFailure{FunctionFailure::ErrorData{std::move(message), std::move(data)}});
    };
    // Each row pairs the keys spliced into a response with the result they must produce; a failed
    // result must be a string.
    const struct {
        std::string keys;
        ResponseResult result;
    } cases[] = {
        {R"("success":true,"result":"done")", Value::from("done")},
        {R"("success":true,"result":null)", Value()},
        // Error data is only looked at when the function failed.
        {R"("success":true,"result":{"$integer":"AgAAAAAAAAA="},"errorData":{"$set":[]})", Value::int64(2)},
        {R"("success":false,"result":"no")", failure({"no"})},
        {R"("success":false,"result":"no","errorData":null)", error_data("no", Value())},
        {R"("success":false,"result":"no","errorData":{"limit":3})",
         error_data("no", object_of({{"limit", Value::float64(3)}}))},
    };
    for (const auto& [keys, result] : cases) {
        SCOPED_TRACE(keys);
        // Every row is read both as a MutationResponse and as an ActionResponse and must give the
        // same result; the mutation also carries a commit timestamp, absent here.
        const auto mutation =
            read_server_message(R"({"type":"MutationResponse","requestId":4294967295,"logLines":["l"],)" + keys + "}");
        ASSERT_TRUE(mutation) << mutation.error().message;
        EXPECT_EQ(*mutation, (ServerMessage{Response{4294967295, result, std::nullopt, LogLinesMessage{{"l"}}}}));
        const auto action =
            read_server_message(R"({"type":"ActionResponse","requestId":7,"logLines":[],)" + keys + "}");
        ASSERT_TRUE(action) << action.error().message;
        EXPECT_EQ(*action, (ServerMessage{ServerMessage::ActionResponse{7, result, LogLinesMessage{}}}));
    }
}

TEST(ServerMessage, MutationResponseCommitTimestamp) {
    // A ts string reads as the commit timestamp, while a missing or null ts leaves it absent.
    const std::string base = R"({"type":"MutationResponse","requestId":1,"success":true,"result":1,"logLines":[])";
    EXPECT_EQ(
        std::get<ServerMessage::MutationResponse>(read_server_message(base + R"(,"ts":"BQAAAAAAAAA="})")->content).ts,
        timestamp(5));
    EXPECT_FALSE(std::get<ServerMessage::MutationResponse>(read_server_message(base + "}")->content).ts);
    EXPECT_FALSE(std::get<ServerMessage::MutationResponse>(read_server_message(base + R"(,"ts":null})")->content).ts);
}

TEST(ServerMessage, ReadsTheSmallMessages) {
    // Ping ignores any other keys, including an "error" key; AuthError's optional fields read as
    // absent when missing or null, and a chunk's text stays unparsed.
    const struct {
        std::string json;
        ServerMessage message;
    } cases[] = {
        {R"({"type":"Ping"})", {ServerMessage::Ping{}}},
        {R"({"anything":[1,{"x":null}],"type":"Ping","error":5})", {ServerMessage::Ping{}}},
        {R"({"type":"FatalError","error":"gone"})", {ServerMessage::FatalError{"gone"}}},
        {R"({"type":"AuthError","error":"expired"})",
         {ServerMessage::AuthError{"expired", std::nullopt, std::nullopt}}},
        {R"({"type":"AuthError","error":"expired","baseVersion":3,"authUpdateAttempted":true})",
         {ServerMessage::AuthError{"expired", 3, true}}},
        {R"({"type":"AuthError","error":"e","baseVersion":null,"authUpdateAttempted":null})",
         {ServerMessage::AuthError{"e", std::nullopt, std::nullopt}}},
        {R"({"type":"TransitionChunk","chunk":"{\"a\"","partNumber":0,"totalParts":2,"transitionId":"t1"})",
         {ServerMessage::TransitionChunk{"{\"a\"", 0, 2, "t1"}}},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        const auto read_back = read_server_message(json);
        ASSERT_TRUE(read_back) << read_back.error().message;
        EXPECT_EQ(*read_back, message);
    }
}

TEST(ServerMessage, MalformedMessagesFailWhole) {
    // Carries every member a MutationResponse needs except requestId.
    const std::string response = R"({"type":"MutationResponse","success":true,"result":1,"logLines":[])";
    // Top-level checks: variant names are case-sensitive, a missing or non-string type fails, and
    // non-object values fail. Transitions report startVersion, then endVersion, then modifications
    // when missing; serverTs must be a non-negative integer and clientClockSkew an integer. One
    // bad modification fails the whole Transition, and within a modification value is checked
    // before logLines and errorMessage before errorData. Sets and Maps are refused, as are
    // integers and timestamps of the wrong byte length.
    const struct {
        // Response ids must fit in u32 and be integers, not floats; a failed result must be a
        // string; success must be a boolean; result is converted before ts.
        std::string json;
        std::string error;
    } cases[] = {
        {R"({"type":"ping"})",
         R"(unknown variant "ping", expected one of `Transition`, `MutationResponse`, `ActionResponse`, )"
         "`FatalError`, `AuthError`, `TransitionChunk`, `Ping`"},
        {R"({"error":"x"})", "missing field `type`"},
        {R"({"type":6})", "invalid type: integer `6`, expected variant identifier"},
        {R"("Ping")", "invalid type: string, expected internally tagged enum ServerMessageJson"},
        {"5", "invalid type: integer `5`, expected internally tagged enum ServerMessageJson"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum ServerMessageJson"},
        {"null", "invalid type: null, expected internally tagged enum ServerMessageJson"},
        {R"({"type":"Transition","modifications":[]})", "missing field `startVersion`"},
        {R"({"type":"Transition","startVersion":{"querySet":0,"identity":0,"ts":"AAAAAAAAAAA="}})",
         "missing field `endVersion`"},
        {R"({"type":"Transition",)" + std::string(versions) + "}", "missing field `modifications`"},
        {transition("", R"(,"serverTs":1.5)"), "invalid type: floating point `1.5`, expected i64"},
        {transition("", R"(,"clientClockSkew":"5")"), "invalid type: string, expected i64"},
        {transition("", R"(,"serverTs":-1)"), "integer -1 is out of range for a timestamp"},
        {transition(R"({"type":"QueryRemoved","queryId":1},{"type":"QueryGone","queryId":2})"),
         R"(unknown variant "QueryGone", expected one of `QueryUpdated`, `QueryFailed`, `QueryRemoved`)"},
        {transition(R"({"type":"QueryUpdated","queryId":1,"logLines":[]})"), "missing field `value`"},
        {transition(R"({"type":"QueryUpdated","queryId":1,"value":1})"), "missing field `logLines`"},
        {transition(R"({"type":"QueryUpdated","queryId":1,"value":1,"logLines":["a",2]})"),
         "invalid type: integer `2`, expected a string"},
        {transition(R"({"type":"QueryUpdated","queryId":1,"value":1,"logLines":"a"})"),
         "invalid type: string, expected LogLinesMessage"},
        {transition(R"({"type":"QueryUpdated","queryId":-1,"value":1,"logLines":[]})"),
         "invalid value: integer `-1`, expected QueryId"},
        {transition(R"({"type":"QueryUpdated","queryId":1,"value":{"$set":[1,2]},"logLines":[]})"),
         "Received a Set which is no longer supported as a Convex type, with values: [1,2]"},
        {transition(R"({"type":"QueryFailed","queryId":1,"logLines":[],"errorData":{"$integer":"AA=="}})"),
         "missing field `errorMessage`"},
        {transition(R"({"type":"QueryFailed","queryId":1,"errorMessage":"e","logLines":[],)"
                    R"("errorData":{"$integer":"AAAA"}})"),
         "Int64 must be exactly eight bytes"},
        {transition(R"(7)"), "invalid type: integer `7`, expected internally tagged enum StateModificationJson"},
        {R"({"type":"MutationResponse","requestId":4294967296,"success":true,"result":1,"logLines":[]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"type":"MutationResponse","requestId":-1,"success":true,"result":1,"logLines":[]})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"type":"MutationResponse","requestId":1.0,"success":true,"result":1,"logLines":[]})",
         "invalid type: floating point `1.0`, expected u32"},
        {R"({"type":"MutationResponse","requestId":1,"success":false,"result":42,"logLines":[]})",
         "invalid type: integer `42`, expected a string"},
        {R"({"type":"ActionResponse","requestId":1,"success":false,"result":{},"logLines":[]})",
         "invalid type: object, expected a string"},
        {R"({"type":"ActionResponse","requestId":1,"success":"true","result":{},"logLines":[]})",
         "invalid type: string, expected a boolean"},
        {R"({"type":"MutationResponse","requestId":1,"success":true,"logLines":[]})", "missing field `result`"},
        {R"({"type":"MutationResponse","requestId":1,"success":true,"result":1})", "missing field `logLines`"},
        {R"({"type":"MutationResponse","requestId":1,"result":1,"logLines":[]})", "missing field `success`"},
        {response + R"(})", "missing field `requestId`"},
        {R"({"type":"MutationResponse","requestId":1,"success":true,"result":1,"logLines":[],"ts":"AA"})",
         "u64 must be 8 bytes"},
        {R"({"type":"MutationResponse","requestId":1,"success":true,"result":1,"logLines":[],"ts":5})",
         "invalid type: integer `5`, expected a string"},
        // The result is converted before the timestamp.
        {R"({"type":"MutationResponse","requestId":1,"success":true,"result":{"$map":[]},"logLines":[],"ts":"AA"})",
         "Received a Map which is no longer supported as a Convex type, with values: []"},
        {R"({"type":"FatalError"})", "missing field `error`"},
        {R"({"type":"AuthError","error":"e","baseVersion":4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"type":"TransitionChunk","chunk":"c","partNumber":0,"transitionId":"t"})", "missing field `totalParts`"},
    };
    // Each refused message must give exactly one error, its row's text, whichever later checks
    // would also fail.
    for (const auto& [json, error] : cases) {
        SCOPED_TRACE(json);
        const auto message = read_server_message(json);
        ASSERT_FALSE(message);
        EXPECT_EQ(message.error().message, error);
    }
}

}  // namespace
}  // namespace tidewell::sync
