/*
 * Checks how the administrator key becomes an authorization header value. from_admin_key prefixes
 * "Convex " and marks the value sensitive. Keys with control characters are refused with a message
 * that does not echo the key. decode accepts any value and keeps it sensitive. The deprecation
 * header names are lower case.
 */
#include "sync/protocol/ConvexAdminAuthorization.h"
#include "sync/protocol/DeprecationHeaders.h"

#include <gtest/gtest.h>

namespace tidewell::sync {
namespace {

TEST(ConvexAdminAuthorization, PrefixesTheKeyAndMarksTheValueSensitive) {
    // A tab and a non-ASCII byte are accepted, while newline, NUL, DEL and a lone carriage return
    // below are refused.
    const auto authorization = ConvexAdminAuthorization::from_admin_key("prod:abc\tdef\x80");
    ASSERT_TRUE(authorization);
    EXPECT_EQ(authorization->encode(), (HeaderValue{"Convex prod:abc\tdef\x80", true}));
}

TEST(ConvexAdminAuthorization, RefusesControlCharactersWithoutRepeatingTheKey) {
    using namespace std::string_view_literals;
    for (const std::string_view key : {"secret\nkey"sv, "secret\0key"sv, "secret\x7Fkey"sv, "\r"sv}) {
        const auto authorization = ConvexAdminAuthorization::from_admin_key(key);
        ASSERT_FALSE(authorization);
        EXPECT_EQ(authorization.error().message,
                  "invalid header value: the administrator key holds a control character");
    }
}

TEST(ConvexAdminAuthorization, DecodeTakesAnyValueAndKeepsItSensitive) {
    const auto authorization = ConvexAdminAuthorization::decode({"Bearer whatever", false});
    EXPECT_EQ(authorization.encode(), (HeaderValue{"Bearer whatever", true}));
}

TEST(DeprecationHeaders, NamesAreLowerCase) {
    EXPECT_EQ(DEPRECATION_STATE_HEADER_NAME, "x-convex-deprecation-state");
    EXPECT_EQ(DEPRECATION_MSG_HEADER_NAME, "x-convex-deprecation-message");
}

}  // namespace
}  // namespace tidewell::sync
