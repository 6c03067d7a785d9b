#pragma once

#include "platform/foundation/Instant.h"
#include "platform/foundation/URL.h"

#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// Who signed in, as the token's payload names them.
struct AuthUserInfo {
    std::optional<std::string> subject;
    std::optional<std::string> email;
    // "name", else "given_name" and "family_name" joined by a space.
    std::optional<std::string> name;
    std::optional<std::string> username;

    bool operator==(const AuthUserInfo&) const = default;
};

// One payload member with its value as text.
struct AuthTokenClaim {
    std::string key;
    std::string value;

    bool operator==(const AuthTokenClaim&) const = default;
};

// A session token of the identity provider: a JSON Web Token whose payload is
// read without checking its signature, since only the backend can trust it.
// The raw text is a secret: it never reaches a log, an error text or a
// diagnostic.
struct AuthToken {
    // Never fails: a text that is no token has an empty payload, and so no
    // expiry, no issuer, no user information and no claims.
    explicit AuthToken(std::string rawValue);

    std::string rawValue;
    // "exp" in seconds since 1970, fraction kept.
    std::optional<platform::Instant> expiresAt;
    std::optional<platform::URL> issuerURL;
    AuthUserInfo userInfo;
    // One per payload member, in ascending order of key.
    std::vector<AuthTokenClaim> claims;

    bool operator==(const AuthToken&) const = default;
};

// Whether the token comes from the expected issuer, compared as whole texts;
// any token matches when none is expected.
bool issuerMatches(const AuthToken& token, const std::optional<platform::URL>& expectedIssuerURL);

}  // namespace tidewell
