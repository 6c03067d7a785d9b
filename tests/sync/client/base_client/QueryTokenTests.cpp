/*
 * Checks that a query token is the compact JSON of the canonical path (".js" added) and the
 * argument array, with object keys sorted and integers in their $integer wire form, and that
 * diagnostic_text wraps it in QueryToken("...") with escaped quotes.
 */
#include "sync/client/base_client/query_token.h"

#include "sync/client/base_client/function_arguments.h"
#include "sync/protocol/Diagnostic.h"

#include <gtest/gtest.h>

namespace tidewell::sync {
namespace {

TEST(QueryToken, IsTheCompactTextOfTheCanonicalPathAndTheArgumentsInTheirWireForm) {
    const auto path = UdfPath::from_str("focus/sessions:get").value().canonicalize();
    const Value::Object args = {{"limit", Value::int64(1)}, {"active", Value::boolean(true)}};
    const auto token = QueryToken::make(path, arguments_json(args)).value();
    EXPECT_EQ(token.text,
              R"({"udfPath":"focus/sessions.js:get","args":[{"active":true,"limit":{"$integer":"AQAAAAAAAAA="}}]})");
    EXPECT_EQ(diagnostic_text(token), R"(QueryToken("{\"udfPath\":\"focus/sessions.js:get\",)"
                                      R"(\"args\":[{\"active\":true,\"limit\":{\"$integer\":\"AQAAAAAAAAA=\"}}]}"))");
}

}  // namespace
}  // namespace tidewell::sync
