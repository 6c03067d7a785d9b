#pragma once

#include "account/AuthToken.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <vector>

namespace tidewell {

// The payload of a JSON Web Token: its second part, base64url-decoded and
// parsed as a JSON object. Anything else (too few parts, bad base64, text that
// is not a JSON object) gives an empty object.
nlohmann::json decodeJWTPayload(std::string_view token);

AuthUserInfo authUserInfo(const nlohmann::json& payload);

// Strings as they are, numbers and booleans as their number text, lists and
// objects as compact JSON with sorted keys; sorted by key.
std::vector<AuthTokenClaim> tokenClaims(const nlohmann::json& payload);

}  // namespace tidewell
