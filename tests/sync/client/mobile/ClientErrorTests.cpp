/*
 * Pins the three `ClientError` variants: the display text, the debug text, and their positions in
 * the underlying variant.
 */
#include "sync/client/mobile/client_error.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

// Display text is the variant name, a colon and a space, then the payload, even when the payload
// is empty.
TEST(ClientError, DisplayTextNamesTheVariant) {
    const struct {
        ClientError error;
        std::string text;
    } cases[] = {
        {ClientError::internal("Unknown scheme ftp. Expected http or https."),
         "InternalError: Unknown scheme ftp. Expected http or https."},
        {ClientError::convex(R"({"code":"LIMIT"})"), R"(ConvexError: {"code":"LIMIT"})"},
        {ClientError::server("Function failed"), "ServerError: Function failed"},
        {ClientError::internal(""), "InternalError: "},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);
}

TEST(ClientError, DebugTextNamesTheCaseAndQuotesItsField) {
    EXPECT_EQ(ClientError::internal("no").debug_text(), R"(InternalError(msg: "no"))");
    // The field is quoted with quotes and backslashes escaped: {"a":"b\c"} becomes
    // "{\"a\":\"b\\c\"}".
    EXPECT_EQ(ClientError::convex(R"({"a":"b\c"})").debug_text(), R"(ConvexError(data: "{\"a\":\"b\\c\"}"))");
    EXPECT_EQ(ClientError::server("").debug_text(), R"(ServerError(msg: ""))");
}

// Indices 0, 1 and 2 fix the order internal, convex, server, and equality tells variants apart
// even with the same payload.
TEST(ClientError, VariantsKeepTheirWireOrder) {
    EXPECT_EQ(ClientError::internal("x").error.index(), 0U);
    EXPECT_EQ(ClientError::convex("x").error.index(), 1U);
    EXPECT_EQ(ClientError::server("x").error.index(), 2U);
    EXPECT_NE(ClientError::internal("x"), ClientError::server("x"));
}

}  // namespace
}  // namespace tidewell::sync
