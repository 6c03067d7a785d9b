/*
 * Checks AuthCallbackParser::parse against a table of callback URLs, each paired with the raw
 * token text it must yield or the ParseError it must fail with. The table pins down how the URL is
 * matched: the scheme case-insensitively, host and path exactly. Only the first token query item
 * counts, and percent escapes are decoded while a literal plus stays a plus. An empty first token
 * item is a missing token even when a later token item is filled.
 */
#include "account/AuthCallbackParser.h"
#include "account/support/TestTokens.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using AuthCallbackParser::ParseError;

TEST(AuthCallbackParser, AcceptsOnlyTheCallbackWithAFirstNonEmptyTokenItem) {
    // A well-formed token from the test helper; plain text such as "opaque" is accepted as well,
    // so the parser does not look inside the token.
    const auto token = testing::jwt(R"({"exp":1767225600,"sub":"user_1"})");
    struct Case {
        std::string url;
        std::expected<std::string, ParseError> result;  // the token's raw text
    };
    for (const auto& [url, result] : std::initializer_list<Case>{
             {"tidewell://auth/callback?token=" + token, token},
             {"tidewell://auth/callback?state=1&token=" + token + "&token=second", token},
             {"tidewell://user@auth:99/callback?token=" + token + "#fragment", token},
             {"tidewell://auth/callback?token=a%2Bb%20c+d", "a+b c+d"},
             {"tidewell://auth/callback?token=%20padded%20", " padded "},
             {"tidewell://auth/callback?token=opaque", "opaque"},
             // A scheme is case-insensitive; host and path are compared exactly.
             {"Tidewell://auth/callback?token=" + token, token},
             {"TIDEWELL://auth/callback?token=" + token, token},
             {"tidewel://auth/callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewells://auth/callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewell://AUTH/callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewell://auth/Callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewell://auth/callback/more?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewell://auth/callback/?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewell:/callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"https://auth/callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"//auth/callback?token=" + token, std::unexpected(ParseError::unsupportedURL)},
             {"tidewell://auth/callback", std::unexpected(ParseError::missingToken)},
             {"tidewell://auth/callback?", std::unexpected(ParseError::missingToken)},
             {"tidewell://auth/callback?code=" + token, std::unexpected(ParseError::missingToken)},
             {"tidewell://auth/callback?Token=" + token, std::unexpected(ParseError::missingToken)},
             {"tidewell://auth/callback?token", std::unexpected(ParseError::missingToken)},
             {"tidewell://auth/callback?token=&token=" + token, std::unexpected(ParseError::missingToken)},
         }) {
        // Every URL in the table is one URL::fromString accepts, so each failure seen here is the
        // parser's own refusal.
        const auto parsed = AuthCallbackParser::parse(platform::URL::fromString(url).value());
        // ASSERT rather than EXPECT: reading *result or error() of the wrong alternative below
        // would be undefined behaviour.
        ASSERT_EQ(parsed.has_value(), result.has_value()) << url;
        if (parsed) {
            EXPECT_EQ(parsed->rawValue, *result);
            // The parsed AuthToken must also equal one built straight from the raw text, so
            // nothing the parser adds besides rawValue shows up in equality.
            EXPECT_EQ(*parsed, AuthToken(*result));
        } else {
            EXPECT_EQ(parsed.error(), result.error()) << url;
        }
    }
}

}  // namespace
}  // namespace tidewell
