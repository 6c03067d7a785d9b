/*
 * Checks how AuthToken reads a JWT-shaped text. decodeJWTPayload picks the payload part and
 * decodes it strictly, and the constructor derives the expiry, the issuer, the user details and a
 * sorted list of every claim as text from that one object. A malformed or non-object payload
 * yields an empty object, so such a token keeps only its raw value. issuerMatches is checked on
 * its own as an exact comparison of issuer texts, where no expected issuer accepts any token.
 */
#include "account/AuthToken.h"
#include "account/JWTPayload.h"
#include "account/support/TestTokens.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using testing::base64URL;
using testing::jwt;

// Builds an Instant from a fractional count of seconds since the Instant epoch, so an expected
// expiry such as 1767225600.75 keeps its fraction.
platform::Instant seconds(double count) {
    return platform::Instant(std::chrono::duration<double>(count));
}

// Each case expects an object back, and only a payload that decodes strictly also carries sub.
// Empty parts are skipped before the second part is chosen. So in "empty middle part" the second
// non-empty part is the four-character stub after the dots, which is not a complete JSON payload.
TEST(AuthToken, PayloadIsTheSecondNonEmptyPartDecodedStrictly) {
    const auto payload = base64URL(R"({"sub":"user_1"})");
    struct Case {
        const char* name;
        std::string token;
        bool decodes;
    };
    // "padding already present" encodes the 16 JSON bytes as standard base64, which ends in two
    // '=' because 16 mod 3 is 1, and it still decodes. "length 1 modulo 4" uses five characters, a
    // length no base64 text can have.
    for (const auto& [name, token, decodes] : std::initializer_list<Case>{
             {"three parts", "header." + payload + ".signature", true},
             {"two parts", "header." + payload, true},
             {"leading dots dropped", "..header.." + payload, true},
             {"no dot", payload, false},
             {"empty middle part: the signature is read", "header.." + payload.substr(0, 4), false},
             {"padding already present",
              "h." + platform::encodeBase64({reinterpret_cast<const std::uint8_t*>(R"({"sub":"user_1"})"), 16}), true},
             {"length 1 modulo 4", "h.AAAAA", false},
             {"white space inside", "h." + payload.substr(0, 4) + " " + payload.substr(4), false},
             {"character outside the alphabet", "h." + payload + "*", false},
             {"not JSON", "h." + base64URL("not json"), false},
             {"an array, not an object", "h." + base64URL(R"([{"sub":"user_1"}])"), false},
             {"invalid UTF-8", "h." + base64URL("{\"sub\":\"\xff\"}"), false},
         }) {
        // For every case the result is an object, so a failure shows only as a missing sub, and
        // name labels the failing case.
        const auto decoded = decodeJWTPayload(token);
        EXPECT_TRUE(decoded.is_object()) << name;
        EXPECT_EQ(decoded.contains("sub"), decodes) << name;
    }
}

// One payload feeds all three derived fields. exp keeps its .75 second, and userInfo takes sub,
// email, name and username. given_name is ignored here because name is filled.
TEST(AuthToken, ReadsExpiryIssuerAndUserFromOnePayload) {
    const AuthToken token(
        jwt(R"({"exp":1767225600.75,"iss":"https://clerk.example","sub":"user_1","email":"ada@example.com",)"
            R"("name":"Ada Lovelace","username":"ada","given_name":"Augusta"})"));

    EXPECT_EQ(token.expiresAt, seconds(1767225600.75));
    EXPECT_EQ(token.issuerURL, platform::URL::fromString("https://clerk.example"));
    EXPECT_EQ(token.userInfo, (AuthUserInfo{"user_1", "ada@example.com", "Ada Lovelace", "ada"}));
}

// A member of the wrong JSON type, or an iss that does not parse as a URL, counts as missing. An
// empty sub is still kept as "". An empty name falls back to the non-empty ones of given_name and
// family_name, joined by one space. A name of a single space is kept, so only the empty text
// counts as unfilled.
TEST(AuthToken, MembersOfAnotherTypeCountAsAbsent) {
    struct Case {
        const char* payload;
        std::optional<platform::Instant> expiresAt;
        std::optional<std::string> issuer;
        AuthUserInfo userInfo;
    };
    for (const auto& [payload, expiresAt, issuer, userInfo] : std::initializer_list<Case>{
             {R"({"exp":"1767225600"})", std::nullopt, std::nullopt, {}},
             {R"({"exp":1767225600})", seconds(1767225600), std::nullopt, {}},
             {R"({"exp":null,"iss":42})", std::nullopt, std::nullopt, {}},
             {R"({"iss":"not a url"})", std::nullopt, std::nullopt, {}},
             {R"({"iss":"https://clerk.example/"})", std::nullopt, "https://clerk.example/", {}},
             {R"({"sub":"","email":7,"username":true})", std::nullopt, std::nullopt, {"", {}, {}, {}}},
             {R"({"name":" "})", std::nullopt, std::nullopt, {{}, {}, " ", {}}},
             {R"({"name":"","given_name":"Ada"})", std::nullopt, std::nullopt, {{}, {}, "Ada", {}}},
             {R"({"name":"","given_name":"","family_name":"Lovelace"})",
              std::nullopt,
              std::nullopt,
              {{}, {}, "Lovelace", {}}},
             {R"({"given_name":"Ada","family_name":"Lovelace"})",
              std::nullopt,
              std::nullopt,
              {{}, {}, "Ada Lovelace", {}}},
             {R"({"name":"","given_name":"","family_name":""})", std::nullopt, std::nullopt, {}},
             {R"({"name":["Ada"]})", std::nullopt, std::nullopt, {}},
         }) {
        const AuthToken token(jwt(payload));
        EXPECT_EQ(token.expiresAt, expiresAt) << payload;
        // The issuer is written as text so each case can state it; nullopt expects no issuer URL
        // at all.
        EXPECT_EQ(token.issuerURL, issuer ? platform::URL::fromString(*issuer) : std::nullopt) << payload;
        EXPECT_EQ(token.userInfo, userInfo) << payload;
    }
}

// Strings stay as they are, booleans become 1 and 0, and null becomes <null>. Arrays and objects
// become compact JSON with sorted object keys and '/' escaped. Keys sort bytewise, so "Zeta"
// (0x5A) comes before "admin" (0x61), and "é", whose UTF-8 bytes start at 0xC3, comes last.
TEST(AuthToken, ClaimsAreEveryMemberAsTextSortedByKey) {
    const AuthToken token(
        jwt(R"({"sub":"user_1","exp":1767225600,"ratio":0.5,"admin":true,"off":false,"org":null,)"
            R"("roles":["b","a/c"],"meta":{"z":1,"a":{"y":[true,null],"b":"x"}},"Zeta":"upper first","é":"accent"})"));

    EXPECT_EQ(token.claims, (std::vector<AuthTokenClaim>{
                                {"Zeta", "upper first"},
                                {"admin", "1"},
                                {"exp", "1767225600"},
                                {"meta", R"({"a":{"b":"x","y":[true,null]},"z":1})"},
                                {"off", "0"},
                                {"org", "<null>"},
                                {"ratio", "0.5"},
                                {"roles", R"(["b","a\/c"])"},
                                {"sub", "user_1"},
                                {"é", "accent"},
                            }));
}

// Neither a text without a dot, nor a middle part that is not base64 JSON ("b"), nor an array
// payload gives an object. Each leaves every derived field empty while rawValue keeps the input
// unchanged.
TEST(AuthToken, ATextThatIsNoTokenHasNothingButItsRawValue) {
    for (const auto& text : std::vector<std::string>{"opaque-session-token", "a.b.c", "h." + base64URL("[1,2]")}) {
        const AuthToken token(text);
        EXPECT_EQ(token.rawValue, text);
        EXPECT_EQ(token.expiresAt, std::nullopt) << text;
        EXPECT_EQ(token.issuerURL, std::nullopt) << text;
        EXPECT_EQ(token.userInfo, AuthUserInfo{}) << text;
        EXPECT_TRUE(token.claims.empty()) << text;
    }
}

// A trailing slash, a different host case, an explicit default port or another scheme each breaks
// the match. A token without iss fails whenever an issuer is expected.
TEST(AuthToken, IssuersMatchOnlyAsIdenticalTexts) {
    const auto expected = platform::URL::fromString("https://clerk.example");
    struct Case {
        const char* payload;
        std::optional<platform::URL> expected;
        bool matches;
    };
    for (const auto& [payload, expectedIssuer, matches] : std::initializer_list<Case>{
             {R"({})", std::nullopt, true},
             {R"({"iss":"https://anything.example"})", std::nullopt, true},
             {R"({})", expected, false},
             {R"({"iss":"https://clerk.example"})", expected, true},
             {R"({"iss":"https://clerk.example/"})", expected, false},
             {R"({"iss":"https://Clerk.example"})", expected, false},
             {R"({"iss":"https://clerk.example:443"})", expected, false},
             {R"({"iss":"http://clerk.example"})", expected, false},
         }) {
        EXPECT_EQ(issuerMatches(AuthToken(jwt(payload)), expectedIssuer), matches) << payload;
    }
}

}  // namespace
}  // namespace tidewell
