/*
 * Builds a token's fields from its decoded payload, reading each member only when it is present
 * with the expected JSON type, so a missing or mistyped "exp" or "iss" leaves that field empty.
 */
#include "account/AuthToken.h"

#include "account/JWTPayload.h"

namespace tidewell {

AuthToken::AuthToken(std::string raw) : rawValue(std::move(raw)) {
    const auto payload = decodeJWTPayload(rawValue);
    if (const auto exp = payload.find("exp"); exp != payload.end() && exp->is_number()) {
        expiresAt = platform::Instant(std::chrono::duration<double>(exp->get<double>()));
    }
    if (const auto iss = payload.find("iss"); iss != payload.end() && iss->is_string()) {
        issuerURL = platform::URL::fromString(iss->get_ref<const std::string&>());
    }
    userInfo = authUserInfo(payload);
    claims = tokenClaims(payload);
}

bool issuerMatches(const AuthToken& token, const std::optional<platform::URL>& expectedIssuerURL) {
    // With nothing expected, every token matches, even one with no issuer.
    if (!expectedIssuerURL) return true;
    return token.issuerURL == expectedIssuerURL;
}

}  // namespace tidewell
