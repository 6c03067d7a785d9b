/*
 * Tests the debug-style text that diagnostic_text gives for protocol messages, paths, function
 * results and values. The text is struct-like, with Some/None for optionals and Ok/Err for
 * results. Secrets, meaning user tokens, admin keys, user identifiers, emails and custom claims,
 * print as <redacted> unless diagnostic_text_revealing_secrets is used. Formatting a message with
 * fmt matches the redacted form. The low-level helpers append_float and append_quoted are tested
 * on their own for float digits and string escapes.
 */
#include "sync/protocol/Diagnostic.h"

#include "sync/protocol/ValueBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tidewell::sync {
namespace {

using test::array_of;
using test::object_of;
using test::path;
using test::timestamp;

// The exact rendering, as only tests ask for it.
template <class T>
std::string exact(const T& value) {
    // Gives tests the unredacted rendering, so it can be compared with the redacted one.
    return diagnostic_text_revealing_secrets(value);
}

TEST(Diagnostic, TransitionPrintsAsInTheProtocolExample) {
    const ServerMessage message{ServerMessage::Transition{
        .start_version = StateVersion{0, 0, timestamp(0)},
        .end_version = StateVersion{1, 0, timestamp(5)},
        .modifications = {{StateModification::QueryUpdated{QueryId{0}, Value(), LogLinesMessage{}, std::nullopt}}},
        .client_clock_skew = std::nullopt,
        .server_ts = std::nullopt,
    }};
    EXPECT_EQ(diagnostic_text(message),
              "Transition { start_version: StateVersion { query_set: 0, identity: 0, ts: Timestamp(0) }, "
              "end_version: StateVersion { query_set: 1, identity: 0, ts: Timestamp(5) }, "
              "modifications: [QueryUpdated { query_id: QueryId(0), value: Null, log_lines: LogLinesMessage([]), "
              "journal: None }], client_clock_skew: None, server_ts: None }");
}

// Quotes and newlines in FatalError text are escaped. A number given for an optional field prints
// as Some(3). A value result prints as Ok(...), and one built with std::unexpect prints as
// Err(...), showing the FunctionFailure variant.
TEST(Diagnostic, ServerMessages) {
    using FF = FunctionFailure;
    const struct {
        ServerMessage message;
        std::string text;
    } cases[] = {
        {{ServerMessage::Ping{}}, "Ping"},
        {{ServerMessage::FatalError{"say \"no\"\n"}}, R"(FatalError { error_message: "say \"no\"\n" })"},
        {{ServerMessage::AuthError{"expired", 3, std::nullopt}},
         R"(AuthError { error_message: "expired", base_version: Some(3), auth_update_attempted: None })"},
        {{ServerMessage::TransitionChunk{"{", 1, 2, "t"}},
         R"(TransitionChunk { chunk: "{", part_number: 1, total_parts: 2, transition_id: "t" })"},
        {{ServerMessage::MutationResponse{7, Value::from("ok"), timestamp(9), LogLinesMessage{{"line"}}}},
         R"(MutationResponse { request_id: 7, result: Ok(String("ok")), ts: Some(Timestamp(9)), )"
         R"(log_lines: LogLinesMessage(["line"]) })"},
        {{ServerMessage::ActionResponse{1, ResponseResult(std::unexpect, FF{FF::Message{"no"}}), LogLinesMessage{}}},
         R"(ActionResponse { request_id: 1, result: Err(Message("no")), log_lines: LogLinesMessage([]) })"},
        {{ServerMessage::ActionResponse{1, ResponseResult(std::unexpect, FF{FF::ErrorData{"m", Value::int64(-2)}}),
                                        LogLinesMessage{}}},
         R"(ActionResponse { request_id: 1, result: Err(ErrorData { message: "m", data: Int64(-2) }), )"
         R"(log_lines: LogLinesMessage([]) })"},
        {{ServerMessage::Transition{StateVersion{},
                                    StateVersion{},
                                    {{StateModification::QueryFailed{QueryId{2}, "e", LogLinesMessage{}, "j", Value()}},
                                     {StateModification::QueryRemoved{QueryId{3}}}},
                                    -5,
                                    timestamp(1)}},
         "Transition { start_version: StateVersion { query_set: 0, identity: 0, ts: Timestamp(0) }, "
         "end_version: StateVersion { query_set: 0, identity: 0, ts: Timestamp(0) }, "
         R"(modifications: [QueryFailed { query_id: QueryId(2), error_message: "e", log_lines: LogLinesMessage([]), )"
         R"(journal: Some("j"), error_data: Some(Null) }, QueryRemoved { query_id: QueryId(3) }], )"
         "client_clock_skew: Some(-5), server_ts: Some(Timestamp(1)) }"},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(diagnostic_text(message), text);
    }
}

// For messages with no secret fields, the redacted and the revealing renderings must be the same
// text. Args print as their stored text without quotes, with the newline in "[\n1]" shown escaped.
// A journal that is set but empty prints Some(None).
TEST(Diagnostic, ClientMessagesWithoutSecrets) {
    const auto session = SessionId{*platform::Uuid::parse("123e4567-e89b-42d3-a456-426614174000")};
    const struct {
        ClientMessage message;
        std::string text;
    } cases[] = {
        {{ClientMessage::Connect{session, 0, "InitialConnect", timestamp(1), 0}},
         R"(Connect { session_id: SessionId(123e4567-e89b-42d3-a456-426614174000), connection_count: 0, )"
         R"(last_close_reason: "InitialConnect", max_observed_timestamp: Some(Timestamp(1)), client_ts: Some(0) })"},
        {{ClientMessage::ModifyQuerySet{
             0,
             1,
             {{QuerySetModification::Add{Query{QueryId{0}, path("focus_sessions"), SerializedArgs(R"([{"a":1}])"),
                                               std::make_optional(std::optional<std::string>()), std::nullopt}}},
              {QuerySetModification::Remove{QueryId{3}}}}}},
         R"(ModifyQuerySet { base_version: 0, new_version: 1, modifications: [Add(Query { query_id: QueryId(0), )"
         R"(udf_path: UdfPath { module: focus_sessions, function: None }, args: SerializedArgs([{"a":1}]), )"
         R"(journal: Some(None), component_path: None }), Remove { query_id: QueryId(3) }] })"},
        {{ClientMessage::Mutation{4, path("focus_sessions:startWorkSession"), SerializedArgs("[{}]"), "c"}},
         R"(Mutation { request_id: 4, udf_path: UdfPath { module: focus_sessions, )"
         R"(function: Some(FunctionName("startWorkSession")) }, args: SerializedArgs([{}]), component_path: Some("c") })"},
        {{ClientMessage::Action{5, path("a.js:run"), SerializedArgs("[\n1]"), std::nullopt}},
         R"(Action { request_id: 5, udf_path: UdfPath { module: a.js, function: Some(FunctionName("run")) }, )"
         R"(args: SerializedArgs([\n1]), component_path: None })"},
        {{ClientMessage::Authenticate{0, {AuthenticationToken::None{}}}},
         "Authenticate { base_version: 0, token: None }"},
        {{ClientMessage::Event{ClientEvent{"t", Json::parse(R"({"a":[1,"x"]})")}}},
         R"(Event(ClientEvent { event_type: "t", event: Object({"a":[1,"x"]}) }))"},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(diagnostic_text(message), text);
        EXPECT_EQ(exact(message), text);
    }
    EXPECT_EQ(diagnostic_text(Query{QueryId{1}, path("m"), SerializedArgs("[]"), std::nullopt, std::nullopt}),
              "Query { query_id: QueryId(1), udf_path: UdfPath { module: m, function: None }, "
              "args: SerializedArgs([]), journal: None, component_path: None }");
}

// A user token is hidden in both diagnostic_text and fmt output and shown only by the revealing
// form.
TEST(Diagnostic, TokensKeysAndPersonalDetailsAreRedactedUnlessAskedFor) {
    const ClientMessage user{ClientMessage::Authenticate{2, {AuthenticationToken::User{"eyJ.secret"}}}};
    EXPECT_EQ(diagnostic_text(user), "Authenticate { base_version: 2, token: User(<redacted>) }");
    EXPECT_EQ(exact(user), R"(Authenticate { base_version: 2, token: User("eyJ.secret") })");
    EXPECT_EQ(fmt::format("Sending {}", user), "Sending Authenticate { base_version: 2, token: User(<redacted>) }");

    UserIdentityAttributes identity;
    identity.token_identifier = {"https://issuer|user_1"};
    identity.issuer = "https://issuer";
    identity.email = "person@example.com";
    identity.email_verified = true;
    identity.custom_claims = {{"org", R"("acme")"}};
    const ClientMessage admin{ClientMessage::Authenticate{1, {AuthenticationToken::Admin{"admin-key", identity}}}};
    // One template with placeholders for the four secret fields, so the redacted and revealing
    // texts are checked against the same layout. Each placeholder appears exactly once.
    const std::string shape =
        "Authenticate { base_version: 1, token: Admin(%KEY%, Some(UserIdentityAttributes { "
        "token_identifier: UserIdentifier(%ID%), issuer: Some(\"https://issuer\"), subject: None, name: None, "
        "given_name: None, family_name: None, nickname: None, preferred_username: None, profile_url: None, "
        "picture_url: None, website_url: None, email: Some(%EMAIL%), email_verified: Some(true), gender: None, "
        "birthday: None, timezone: None, language: None, phone_number: None, phone_number_verified: None, "
        "address: None, updated_at: None, custom_claims: {\"org\": %CLAIM%} })) }";
    // Replaces the first occurrence of each placeholder. find is not checked, so every placeholder
    // must appear in shape.
    const auto fill = [&shape](std::string key, std::string id, std::string email, std::string claim) {
        std::string text = shape;
        for (const auto& [placeholder, value] :
             {std::pair{"%KEY%", key}, {"%ID%", id}, {"%EMAIL%", email}, {"%CLAIM%", claim}}) {
            text.replace(text.find(placeholder), std::string_view(placeholder).size(), value);
        }
        return text;
    };
    EXPECT_EQ(diagnostic_text(admin), fill("<redacted>", "<redacted>", "<redacted>", "<redacted>"));
    // The claim is stored as JSON text with its own quotes, so the revealing form quotes it again
    // and escapes the inner quotes.
    EXPECT_EQ(exact(admin),
              fill(R"("admin-key")", R"("https://issuer|user_1")", R"("person@example.com")", R"("\"acme\"")"));
    EXPECT_EQ(fmt::format("{}", admin), diagnostic_text(admin));
}

// A path without a function prints function None. canonicalize adds ".js" and the "default"
// function, and a module canonicalizes to "dir/m.js".
TEST(Diagnostic, FunctionPaths) {
    EXPECT_EQ(diagnostic_text(path("focus_sessions:getFocusSession")),
              R"(UdfPath { module: focus_sessions, function: Some(FunctionName("getFocusSession")) })");
    EXPECT_EQ(diagnostic_text(path("focus_sessions")), "UdfPath { module: focus_sessions, function: None }");
    EXPECT_EQ(diagnostic_text(path("focus_sessions").canonicalize()), "focus_sessions.js:default");
    EXPECT_EQ(diagnostic_text(path("dir/m").module), "dir/m");
    EXPECT_EQ(diagnostic_text(path("dir/m").module.canonicalize()), "dir/m.js");
    EXPECT_EQ(diagnostic_text(FunctionName::default_export()), R"(FunctionName("default"))");
    EXPECT_EQ(diagnostic_text(Identifier::min()), R"(Identifier("A"))");
    EXPECT_EQ(diagnostic_text(*PathComponent::from_str("a.b")), R"(PathComponent("a.b"))");
}

// An ErrorMessage result prints its text bare, with no quotes or escaping. A ConvexError prints
// quoted and escaped and leaves out its data.
TEST(Diagnostic, FunctionResultsAndConvexErrors) {
    EXPECT_EQ(diagnostic_text(FunctionResult(Value::boolean(true))), "Value(Boolean(true))");
    EXPECT_EQ(diagnostic_text(FunctionResult(ErrorMessage{"went \"wrong\""})), "went \"wrong\"");
    EXPECT_EQ(diagnostic_text(FunctionResult(ConvexError{"went \"wrong\"", Value::int64(1)})),
              R"(ConvexError("went \"wrong\""))");
    EXPECT_EQ(diagnostic_text(ConvexError{"m", Value()}), R"("m")");
}

// Object keys print sorted: "b" is given first but "a" prints first. Bytes print as a decimal
// list.
TEST(Diagnostic, Values) {
    const struct {
        Value value;
        std::string text;
    } cases[] = {
        {Value(), "Null"},
        {Value::int64(std::numeric_limits<std::int64_t>::min()), "Int64(-9223372036854775808)"},
        {Value::float64(1.0), "Float64(1.0)"},
        {Value::boolean(false), "Boolean(false)"},
        {Value::from("é\t"), R"(String("é\t"))"},
        {Value::bytes({1, 2}), "Bytes([1, 2])"},
        {Value::bytes({}), "Bytes([])"},
        {object_of({}), "Object({})"},
        {array_of({}), "Array([])"},
        {object_of({{"b", array_of({Value::boolean(true), Value::from("s")})}, {"a", Value::int64(1)}}),
         R"(Object({"a": Int64(1), "b": Array([Boolean(true), String("s")])}))"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(diagnostic_text(value), text);
    }
}

// Integral floats keep ".0". Exponent form starts at 1e16 and below 0.0001 (1e-5 switches), with
// no plus sign or padding. The sign of -0.0 is kept, and non-finite values print as inf, -inf and
// NaN.
TEST(Diagnostic, FloatsUseTheShortestDigitsThatReadBack) {
    const struct {
        double number;
        std::string text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.5, "0.5"},
        {-2.0, "-2.0"},
        {0.1, "0.1"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {-1.5e17, "-1.5e17"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {0.0001, "0.0001"},
        {1e-5, "1e-5"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& [number, text] : cases) {
        std::string written;
        append_float(written, number);
        EXPECT_EQ(written, text);
    }
}

TEST(Diagnostic, TextEscapes) {
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain", R"("plain")"},
        {"\"\\\n\r\t", R"("\"\\\n\r\t")"},
        {std::string("a\0b", 3), R"("a\0b")"},
        {"\x1B[0m", R"("\u{1b}[0m")"},
        {"\x7F", R"("\u{7f}")"},
        {"zero\u200Bwidth", R"("zero\u{200b}width")"},
        {"line\u2028break", R"("line\u{2028}break")"},
        {"no\u00A0break", R"("no\u{a0}break")"},
        {"café ☕ 𝄞", R"("café ☕ 𝄞")"},
        {"bad\xFFutf8", "\"bad\uFFFDutf8\""},
    };
    for (const auto& [text, quoted] : cases) {
        std::string written;
        append_quoted(written, text);
        EXPECT_EQ(written, quoted);
    }
}

}  // namespace
}  // namespace tidewell::sync
