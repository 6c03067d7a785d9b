/*
 * Tests the JSON reading and writing of the client protocol messages. A table of written cases
 * pairs each message variant with its exact compact text: to_json must produce that text byte for
 * byte, and try_from must read it back to an equal message. Other tests cover writes that fail on
 * argument or claim text that is not JSON, the defaults filled in on reading, the two accepted
 * keys for the acting identity, and the exact first error reported for each malformed input. The
 * helpers written and read_client_message wrap the two directions, so most checks reduce to one
 * string comparison.
 */
#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/ValueBuilders.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

using test::path;
using test::timestamp;

// Session id shared by the Connect cases. parse returns an optional, which is dereferenced
// unchecked, so this literal must stay a valid hyphenated UUID.
const platform::Uuid session_uuid = *platform::Uuid::parse("123e4567-e89b-42d3-a456-426614174000");

// A failed write becomes "error: " plus its message rather than an unchecked access, so a writing
// fault shows up as a readable mismatch in EXPECT_EQ.
std::string written(const ClientMessage& message) {
    const auto json = message.to_json();
    return json ? json->dump() : "error: " + json.error().message;
}

ProtocolResult<ClientMessage> read_client_message(std::string_view text) {
    return ClientMessage::try_from(Json::parse(text));
}

// journal is doubly optional, and each level writes differently. An outer nullopt omits the key,
// an engaged but empty inner optional writes "journal":null, and an inner string writes it as
// text. Query ids 0, 1 and 2 in the modify query set case use one form each.
Query query(std::uint32_t id, std::optional<std::optional<std::string>> journal = std::nullopt,
            std::optional<std::string> component_path = std::nullopt) {
    return {QueryId{id}, path("focus_sessions:getFocusSession"), SerializedArgs(R"([{"a":1}])"), std::move(journal),
            std::move(component_path)};
}

// Only the identifier and the email are set, so the written acting_as object holds just those two
// keys, as the admin case expects.
UserIdentityAttributes acting_identity() {
    UserIdentityAttributes identity;
    identity.token_identifier = {"https://issuer|user_1"};
    identity.email = "a@example.com";
    return identity;
}

struct WrittenCase {
    std::string name;
    ClientMessage message;
    std::string json;
};

// Every message the writer knows, with its exact compact text; each reads
// back as the same message.
std::vector<WrittenCase> written_cases() {
    // The expected texts fix the key order. "args" or "modifications" comes before "type", and the
    // remaining fields follow in protocol order. Unset optionals are left out rather than written
    // as null. connectionCount 4294967295 is the largest u32. clientTs is written as
    // -9223372036854775807 - 1 to reach the smallest int64 without a literal that overflows. The
    // Event payload keeps its key order, "b" before "a".
    return {
        {"connect without optionals",
         {ClientMessage::Connect{SessionId{session_uuid}, 0, "InitialConnect", std::nullopt, std::nullopt}},
         R"({"type":"Connect","sessionId":"123e4567-e89b-42d3-a456-426614174000","connectionCount":0,)"
         R"("lastCloseReason":"InitialConnect"})"},
        {"connect with timestamp and client time",
         {ClientMessage::Connect{SessionId{session_uuid}, 4294967295, "ServerClosed", timestamp(1), 0}},
         R"({"type":"Connect","sessionId":"123e4567-e89b-42d3-a456-426614174000","connectionCount":4294967295,)"
         R"("lastCloseReason":"ServerClosed","maxObservedTimestamp":"AQAAAAAAAAA=","clientTs":0})"},
        {"connect with negative client time",
         {ClientMessage::Connect{SessionId{session_uuid}, 3, "x", std::nullopt, -9223372036854775807 - 1}},
         R"({"type":"Connect","sessionId":"123e4567-e89b-42d3-a456-426614174000","connectionCount":3,)"
         R"("lastCloseReason":"x","clientTs":-9223372036854775808})"},
        {"empty modify query set",
         {ClientMessage::ModifyQuerySet{0, 1, {}}},
         R"({"modifications":[],"type":"ModifyQuerySet","baseVersion":0,"newVersion":1})"},
        {"modify query set",
         {ClientMessage::ModifyQuerySet{1,
                                        2,
                                        {{QuerySetModification::Add{query(0)}},
                                         {QuerySetModification::Add{query(1, std::optional<std::string>())}},
                                         {QuerySetModification::Add{query(2, std::optional<std::string>("j"), "comp")}},
                                         {QuerySetModification::Remove{QueryId{7}}}}}},
         R"({"modifications":[)"
         R"({"args":[{"a":1}],"type":"Add","queryId":0,"udfPath":"focus_sessions:getFocusSession"},)"
         R"({"args":[{"a":1}],"type":"Add","queryId":1,"udfPath":"focus_sessions:getFocusSession","journal":null},)"
         R"({"args":[{"a":1}],"type":"Add","queryId":2,"udfPath":"focus_sessions:getFocusSession","journal":"j",)"
         R"("componentPath":"comp"},)"
         R"({"type":"Remove","queryId":7}],"type":"ModifyQuerySet","baseVersion":1,"newVersion":2})"},
        {"mutation",
         {ClientMessage::Mutation{12, path("focus_sessions:startWorkSession"), SerializedArgs(R"([{"minutes":25}])"),
                                  std::nullopt}},
         R"({"args":[{"minutes":25}],"type":"Mutation","requestId":12,"udfPath":"focus_sessions:startWorkSession"})"},
        {"action with component path",
         {ClientMessage::Action{4294967295, path("a/b.js"), SerializedArgs("[ ]"), "component"}},
         R"({"args":[],"type":"Action","requestId":4294967295,"udfPath":"a/b.js","componentPath":"component"})"},
        {"authenticate without token",
         {ClientMessage::Authenticate{0, {AuthenticationToken::None{}}}},
         R"({"type":"Authenticate","baseVersion":0,"tokenType":"None"})"},
        {"authenticate user",
         {ClientMessage::Authenticate{2, {AuthenticationToken::User{"eyJ.token"}}}},
         R"({"type":"Authenticate","baseVersion":2,"tokenType":"User","value":"eyJ.token"})"},
        {"authenticate admin",
         {ClientMessage::Authenticate{1, {AuthenticationToken::Admin{"admin-key", std::nullopt}}}},
         R"({"type":"Authenticate","baseVersion":1,"tokenType":"Admin","value":"admin-key"})"},
        {"authenticate admin acting as a user",
         {ClientMessage::Authenticate{1, {AuthenticationToken::Admin{"admin-key", acting_identity()}}}},
         R"({"type":"Authenticate","baseVersion":1,"tokenType":"Admin","value":"admin-key",)"
         R"("acting_as":{"tokenIdentifier":"https://issuer|user_1","email":"a@example.com"}})"},
        {"event",
         {ClientMessage::Event{ClientEvent{"ClientConnect", Json::parse(R"({"b":[1,null],"a":"x"})")}}},
         R"({"type":"Event","eventType":"ClientConnect","event":{"b":[1,null],"a":"x"}})"},
    };
}

// Each case is run under its own trace name, so a failure names the message that broke.
TEST(ClientMessage, WritesEveryMessageInTheProtocolsKeyOrderAndReadsItBack) {
    for (const auto& [name, message, json] : written_cases()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(written(message), json);
        const auto read_back = read_client_message(json);
        ASSERT_TRUE(read_back) << read_back.error().message;
        // The action case is skipped for equality because its args were built from "[ ]" but read
        // back as "[]", so the two messages differ only in spacing.
        if (name == "action with component path") {
            // The argument text is read back in its compact form.
            EXPECT_EQ(std::get<ClientMessage::Action>(read_back->content).args.text(), "[]");
        } else {
            EXPECT_EQ(*read_back, message);
        }
    }
}

// Each message holds text that cannot become JSON. "[1," is cut short, "[] []" holds two values,
// "{" is unclosed, and "not json" is a claim. to_json must return an error with a message instead
// of partial output. In the query case a valid Remove comes before the broken Add, so the failure
// happens after an earlier entry has been written.
TEST(ClientMessage, WritingFailsWithoutAPartialObject) {
    const struct {
        std::string name;
        ClientMessage message;
    } cases[] = {
        {"mutation args not JSON", {ClientMessage::Mutation{1, path("m:f"), SerializedArgs("[1,"), std::nullopt}}},
        {"action args two values", {ClientMessage::Action{1, path("m:f"), SerializedArgs("[] []"), std::nullopt}}},
        {"query args not JSON",
         {ClientMessage::ModifyQuerySet{
             0,
             1,
             {{QuerySetModification::Remove{QueryId{1}}},
              {QuerySetModification::Add{Query{QueryId{2}, path("m"), SerializedArgs("{"), {}, {}}}}}}}},
        {"acting identity with a broken claim",
         [] {
             auto identity = acting_identity();
             // Custom claim values are kept as JSON text. "not json" does not parse, so writing
             // the acting identity fails.
             identity.custom_claims = {{"claim", "not json"}};
             return ClientMessage{ClientMessage::Authenticate{0, {AuthenticationToken::Admin{"k", identity}}}};
         }()},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        const auto json = message.to_json();
        ASSERT_FALSE(json);
        EXPECT_FALSE(json.error().message.empty());
    }
}

// On a Connect, keys of other variants ("args", "modifications") and unknown keys are ignored. The
// upper-case UUID reads equal to the lower-case one. A missing lastCloseReason becomes "unknown",
// and the two missing optionals stay empty.
TEST(ClientMessage, ReadingFillsDefaultsAndDropsWhatTheVariantDoesNotUse) {
    const auto connect = read_client_message(R"({"type":"Connect","sessionId":"123E4567-E89B-42D3-A456-426614174000",)"
                                             R"("connectionCount":1,"args":[1],"modifications":[],"unknown":{"x":1}})");
    ASSERT_TRUE(connect) << connect.error().message;
    const auto& fields = std::get<ClientMessage::Connect>(connect->content);
    EXPECT_EQ(fields.session_id.uuid, session_uuid);
    EXPECT_EQ(fields.last_close_reason, "unknown");
    EXPECT_FALSE(fields.max_observed_timestamp);
    EXPECT_FALSE(fields.client_ts);

    // Explicit nulls act like absent keys: a null lastCloseReason still becomes "unknown".
    const auto nulls = read_client_message(
        R"({"type":"Connect","sessionId":"123e4567-e89b-42d3-a456-426614174000",)"
        R"("connectionCount":1,"lastCloseReason":null,"maxObservedTimestamp":null,"clientTs":null})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(std::get<ClientMessage::Connect>(nulls->content).last_close_reason, "unknown");

    // args may be any JSON value, not only an array; the number 5 is kept as the text "5". A null
    // componentPath leaves the optional empty.
    const auto action =
        read_client_message(R"({"type":"Action","requestId":3,"udfPath":"m:f","args":5,"componentPath":null})");
    ASSERT_TRUE(action);
    EXPECT_EQ(std::get<ClientMessage::Action>(action->content).args.text(), "5");
    EXPECT_FALSE(std::get<ClientMessage::Action>(action->content).component_path);

    // An Event's payload may be null and is kept as JSON null. A null Mutation args, by contrast,
    // counts as missing in the failure table.
    const auto event = read_client_message(R"({"type":"Event","eventType":"t","event":null})");
    ASSERT_TRUE(event);
    EXPECT_TRUE(std::get<ClientMessage::Event>(event->content).event.event.is_null());
}

// Either key fills acting_as. The failure table shows that giving both is a duplicate-field error.
TEST(ClientMessage, ReadingTheActingIdentityUnderEitherName) {
    for (const auto key : {"acting_as", "impersonating"}) {
        SCOPED_TRACE(key);
        const auto message =
            read_client_message(R"({"type":"Authenticate","baseVersion":1,"tokenType":"Admin","value":"k",")" +
                                std::string(key) + R"(":{"tokenIdentifier":"t"}})");
        ASSERT_TRUE(message) << message.error().message;
        const auto& admin =
            std::get<AuthenticationToken::Admin>(std::get<ClientMessage::Authenticate>(message->content).token.content);
        EXPECT_EQ(admin.acting_as->token_identifier.value, "t");
    }
}

// An Add carrying only type and udfPath gets query id 0, args text "null", and no journal or
// component path.
TEST(QuerySetModification, ReadingAnAddFillsEveryMissingKey) {
    const auto add = QuerySetModification::try_from(Json::parse(R"({"type":"Add","udfPath":"m:f"})"));
    ASSERT_TRUE(add) << add.error().message;
    const auto& query = std::get<QuerySetModification::Add>(add->content).query;
    EXPECT_EQ(query.query_id, QueryId{0});
    EXPECT_EQ(query.args.text(), "null");
    EXPECT_FALSE(query.journal);
    EXPECT_FALSE(query.component_path);

    // Reads an Add with the given journal text and returns its journal. The try_from result is
    // dereferenced unchecked, so every value passed here must read.
    const auto journal = [](std::string_view value) {
        const auto text = R"({"type":"Add","udfPath":"m","args":[],"journal":)" + std::string(value) + "}";
        return std::get<QuerySetModification::Add>(QuerySetModification::try_from(Json::parse(text))->content)
            .query.journal;
    };
    // "journal":null gives an engaged outer optional holding an empty inner one. This differs from
    // the absent key above, which leaves the outer optional empty.
    EXPECT_EQ(journal("null"), std::make_optional(std::optional<std::string>()));
    EXPECT_EQ(journal(R"("j")"), std::optional<std::optional<std::string>>("j"));

    // A Remove ignores an extra "args" key and keeps only its query id.
    const auto remove = QuerySetModification::try_from(Json::parse(R"({"type":"Remove","queryId":4,"args":[1]})"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(*remove, QuerySetModification{QuerySetModification::Remove{QueryId{4}}});
}

// Each input must fail with exactly the given message, which is the first fault found. 4294967296
// is one past the u32 maximum, and 9223372036854775808 is one past the i64 maximum. 1.0 fails as a
// type error even though it is integral. A null modifications list counts as missing. An Add with
// no udfPath fails on the empty module path. A null "impersonating" still clashes with
// "acting_as".
TEST(ClientMessage, ReadingFailuresReportTheFirstFault) {
    // A valid type and session id, so each case that uses this prefix fails only on a later field.
    const std::string connect = R"("type":"Connect","sessionId":"123e4567-e89b-42d3-a456-426614174000")";
    const struct {
        std::string json;
        std::string error;
    } cases[] = {
        {"[]", "invalid type: array, expected struct ClientMessageJson"},
        {R"("Connect")", "invalid type: string, expected struct ClientMessageJson"},
        {R"({"sessionId":"x"})", "missing field `type`"},
        {R"({"type":"connect"})",
         R"(unknown variant "connect", expected one of `Connect`, `ModifyQuerySet`, `Mutation`, `Action`, )"
         "`Authenticate`, `Event`"},
        {R"({"type":0})", "invalid type: integer `0`, expected variant identifier"},
        {"{" + connect + "}", "missing field `connectionCount`"},
        // Missing keys are reported in the protocol's order.
        {R"({"type":"Connect"})", "missing field `sessionId`"},
        {"{" + connect + R"(,"connectionCount":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {"{" + connect + R"(,"connectionCount":-1})", "invalid value: integer `-1`, expected u32"},
        {"{" + connect + R"(,"connectionCount":1.0})", "invalid type: floating point `1.0`, expected u32"},
        {"{" + connect + R"(,"connectionCount":"1"})", "invalid type: string, expected u32"},
        {"{" + connect + R"(,"connectionCount":1,"clientTs":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"{" + connect + R"(,"connectionCount":1,"modifications":{}})", "invalid type: object, expected a sequence"},
        {R"({"type":"Connect","sessionId":"not-a-uuid","connectionCount":1})",
         "invalid session id: expected a hyphenated UUID"},
        {"{" + connect + R"(,"connectionCount":1,"maxObservedTimestamp":"AAAAAAAA"})", "u64 must be 8 bytes"},
        {"{" + connect + R"(,"connectionCount":1,"maxObservedTimestamp":"AAAAAAAAAIA="})",
         "ts 9223372036854775808 too large"},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1})", "ModifyQuerySet lacks modifications"},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":null})",
         "ModifyQuerySet lacks modifications"},
        {R"({"type":"ModifyQuerySet","newVersion":1,"modifications":[]})", "missing field `baseVersion`"},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Remove","queryId":1},)"
         R"({"type":"Remove"}]})",
         "missing field `queryId`"},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"Add"}]})",
         "Module path  doesn't have a filename."},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[{"type":"add"}]})",
         R"(unknown variant "add", expected one of `Add`, `Remove`)"},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[7]})",
         "invalid type: integer `7`, expected struct QuerySetModificationJson"},
        {R"({"type":"ModifyQuerySet","baseVersion":0,"newVersion":1,"modifications":[)"
         R"({"type":"Remove","queryId":"1"}]})",
         "invalid type: string, expected QueryId"},
        {R"({"type":"Mutation","requestId":1,"udfPath":"m:f"})", "Mutation lacks args"},
        {R"({"type":"Mutation","requestId":1,"udfPath":"m:f","args":null})", "Mutation lacks args"},
        {R"({"type":"Action","requestId":1,"udfPath":"m:f"})", "Action lacks args"},
        // The path is converted before the arguments are looked for.
        {R"({"type":"Mutation","requestId":1,"udfPath":"m:1x"})",
         "Invalid first character '1' in 1x: Identifiers must start with an alphabetic character or underscore"},
        {R"({"type":"Mutation","udfPath":"m:f","args":[]})", "missing field `requestId`"},
        {R"({"type":"Authenticate","tokenType":"User","value":"t"})", "missing field `baseVersion`"},
        {R"({"type":"Authenticate","baseVersion":1})", "missing field `tokenType`"},
        {R"({"type":"Authenticate","baseVersion":1,"tokenType":"user","value":"t"})",
         R"(unknown variant "user", expected one of `Admin`, `User`, `None`)"},
        {R"({"type":"Authenticate","baseVersion":1,"tokenType":"User"})", "missing field `value`"},
        {R"({"type":"Authenticate","baseVersion":1,"tokenType":"Admin","value":5})",
         "invalid type: integer `5`, expected a string"},
        {R"({"type":"Authenticate","baseVersion":1,"tokenType":"Admin","value":"k","acting_as":{"tokenIdentifier":"t"},)"
         R"("impersonating":null})",
         "duplicate field `acting_as`"},
        {R"({"type":"Authenticate","baseVersion":1,"tokenType":"Admin","value":"k","acting_as":{}})",
         R"(Either "tokenIdentifier" or "issuer" and "subject" must be set)"},
        {R"({"type":"Event","eventType":"t"})", "missing field `event`"},
    };
    // Each case is traced by its input text, since one table covers every message variant.
    for (const auto& [json, error] : cases) {
        SCOPED_TRACE(json);
        const auto message = read_client_message(json);
        ASSERT_FALSE(message);
        EXPECT_EQ(message.error().message, error);
    }
}

// With tokenType None, "value" and "acting_as" are not examined even when they have the wrong
// types. The token compares equal to a default-constructed one.
TEST(ClientMessage, ReadingIgnoresKeysOfOtherTokenKinds) {
    const auto message =
        read_client_message(R"({"type":"Authenticate","baseVersion":1,"tokenType":"None","value":5,"acting_as":1})");
    ASSERT_TRUE(message) << message.error().message;
    EXPECT_EQ(std::get<ClientMessage::Authenticate>(message->content).token, AuthenticationToken{});
}

}  // namespace
}  // namespace tidewell::sync
