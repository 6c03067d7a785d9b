/*
 * Tests UserIdentityAttributes, read from a JSON object by try_from and written by to_json.
 * to_json itself returns a result, because custom claims are stored as JSON text that must parse
 * again. token_identifier is required: it is read directly or, when absent or null, built from
 * issuer and subject. Standard keys are written in a fixed order after tokenIdentifier, and null
 * or unset ones are omitted. Every other key is kept as a custom claim and written after them in
 * name order.
 */
#include "sync/protocol/UserIdentityAttributes.h"

#include <gtest/gtest.h>

namespace tidewell::sync {
namespace {

ProtocolResult<UserIdentityAttributes> read_identity(std::string_view text) {
    return UserIdentityAttributes::try_from(Json::parse(text));
}

// Dereferences to_json's result, so it is used only where writing succeeds.
std::string written(const UserIdentityAttributes& identity) {
    return identity.to_json()->dump();
}

TEST(UserIdentityAttributes, OnlyATokenIdentifierRoundTrips) {
    const auto identity = read_identity(R"({"tokenIdentifier": "https://issuer|user_1"})");
    ASSERT_TRUE(identity);
    UserIdentityAttributes expected;
    // Sets the identifier text directly instead of building it from issuer and subject.
    expected.token_identifier = {"https://issuer|user_1"};
    EXPECT_EQ(*identity, expected);
    EXPECT_EQ(written(*identity), R"({"tokenIdentifier":"https://issuer|user_1"})");
}

// An absent and a null tokenIdentifier are treated alike: the identifier becomes issuer, '|' and
// subject, even when the issuer already contains '|'.
TEST(UserIdentityAttributes, TokenIdentifierIsBuiltFromIssuerAndSubjectWhenAbsent) {
    for (const auto text : {R"({"issuer": "https://a|b", "subject": "c"})",
                            R"({"tokenIdentifier": null, "subject": "c", "issuer": "https://a|b"})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_identity(text)->token_identifier.value, "https://a|b|c");
    }
    // A given identifier is used as it is, without comparing.
    EXPECT_EQ(read_identity(R"({"tokenIdentifier": "x", "issuer": "i", "subject": "s"})")->token_identifier.value, "x");
}

// Issuer alone is not enough without subject. Wrongly typed fields give type messages, and any top
// level other than an object names UserIdentityAttributesJson.
TEST(UserIdentityAttributes, ReadingFailures) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{}", R"(Either "tokenIdentifier" or "issuer" and "subject" must be set)"},
        {R"({"issuer": "i"})", R"(Either "tokenIdentifier" or "issuer" and "subject" must be set)"},
        {R"({"tokenIdentifier": "t", "emailVerified": "yes"})", "invalid type: string, expected a boolean"},
        {R"({"tokenIdentifier": "t", "name": 3})", "invalid type: integer `3`, expected a string"},
        {R"({"tokenIdentifier": 3.5})", "invalid type: floating point `3.5`, expected a string"},
        {"[]", "invalid type: array, expected struct UserIdentityAttributesJson"},
        {R"("t")", "invalid type: string, expected struct UserIdentityAttributesJson"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto identity = read_identity(text);
        ASSERT_FALSE(identity);
        EXPECT_EQ(identity.error().message, error);
    }
}

TEST(UserIdentityAttributes, NullFieldsAreAbsentAndNotWrittenBack) {
    const auto identity = read_identity(R"({"tokenIdentifier": "t", "name": null, "emailVerified": null})");
    ASSERT_TRUE(identity);
    EXPECT_FALSE(identity->name);
    EXPECT_FALSE(identity->email_verified);
    // Null fields read as unset and are left out on writing, not written as null.
    EXPECT_EQ(written(*identity), R"({"tokenIdentifier":"t"})");
}

// "Email" differs from "email" only in case, so it is kept as a custom claim: key matching is
// case-sensitive.
TEST(UserIdentityAttributes, EveryStandardKeyIsWrittenInOrderThenClaimsByName) {
    const auto identity = read_identity(R"({
        "zeta": {"b": [1, 2], "a": null}, "Email": "x@y", "updatedAt": "u", "address": "ad",
        "phoneNumberVerified": false, "phoneNumber": "ph", "language": "la", "timezone": "tz", "birthday": "bd",
        "gender": "ge", "emailVerified": true, "email": "em", "websiteUrl": "wu", "pictureUrl": "pu",
        "profileUrl": "pr", "preferredUsername": "pn", "nickname": "ni", "familyName": "fn", "givenName": "gn",
        "name": "na", "subject": "su", "issuer": "is", "tokenIdentifier": "ti", "count": 3, "label": "text"
    })");
    ASSERT_TRUE(identity);
    // emailVerified and phoneNumberVerified read false as a present value, not as unset.
    EXPECT_EQ(identity->email_verified, true);
    EXPECT_EQ(identity->phone_number_verified, false);
    // Claims keep their compact JSON text; a string claim keeps its quotes.
    const std::map<std::string, std::string> claims = {
        {"Email", R"("x@y")"}, {"count", "3"}, {"label", R"("text")"}, {"zeta", R"({"b":[1,2],"a":null})"}};
    // custom_claims is a std::map, so claims sort by byte order and "Email" comes before "count".
    // Inside a claim, key order and nested nulls are kept as read.
    EXPECT_EQ(identity->custom_claims, claims);
    EXPECT_EQ(written(*identity),
              R"({"tokenIdentifier":"ti","issuer":"is","subject":"su","name":"na","givenName":"gn",)"
              R"("familyName":"fn","nickname":"ni","preferredUsername":"pn","profileUrl":"pr","pictureUrl":"pu",)"
              R"("websiteUrl":"wu","email":"em","emailVerified":true,"gender":"ge","birthday":"bd","timezone":"tz",)"
              R"("language":"la","phoneNumber":"ph","phoneNumberVerified":false,"address":"ad","updatedAt":"u",)"
              R"("Email":"x@y","count":3,"label":"text","zeta":{"b":[1,2],"a":null}})");
    // The written text reads back to an equal value.
    EXPECT_EQ(UserIdentityAttributes::try_from(*identity->to_json()), identity);
}

// A claim that shares a standard key's name replaces that key's value. It takes the standard slot
// while the standard field is set, and it is written among the claims once the field is reset.
TEST(UserIdentityAttributes, AClaimNamedLikeAStandardKeyReplacesItsValueInPlace) {
    UserIdentityAttributes identity;
    identity.token_identifier = {"t"};
    identity.email = "standard@example.com";
    identity.gender = "g";
    identity.custom_claims = {{"email", R"("claim@example.com")"}};
    EXPECT_EQ(written(identity), R"({"tokenIdentifier":"t","email":"claim@example.com","gender":"g"})");
    identity.email.reset();
    EXPECT_EQ(written(identity), R"({"tokenIdentifier":"t","gender":"g","email":"claim@example.com"})");
}

// Each claim must parse as exactly one JSON value: incomplete text, two values, empty text and
// single quotes all fail, and a valid claim beside them does not help.
TEST(UserIdentityAttributes, WritingFailsOnAClaimThatIsNotOneJsonValue) {
    for (const auto text : {"{", "1 2", "", "'x'"}) {
        SCOPED_TRACE(text);
        UserIdentityAttributes identity;
        identity.custom_claims = {{"a", "1"}, {"b", text}};
        EXPECT_FALSE(identity.to_json());
    }
    UserIdentityAttributes spaced;
    spaced.custom_claims = {{"a", " [1, 2] "}};
    // Whitespace around a claim is allowed and is dropped on writing. The token identifier here is
    // the default one, since none was set.
    EXPECT_EQ(written(spaced), R"({"tokenIdentifier":"convex|fake_user","a":[1,2]})");
}

TEST(UserIdentityAttributes, DefaultIsTheFakeConvexUser) {
    const UserIdentityAttributes identity;
    // The default identifier is what construct builds from its two parts, joined by '|' as the
    // next line shows.
    EXPECT_EQ(identity.token_identifier, UserIdentifier::construct("convex", "fake_user"));
    EXPECT_EQ(identity.token_identifier.value, "convex|fake_user");
    EXPECT_FALSE(identity.issuer);
    EXPECT_TRUE(identity.custom_claims.empty());
}

}  // namespace
}  // namespace tidewell::sync
