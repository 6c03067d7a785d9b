#pragma once

#include "sync/protocol/Json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::sync {

// The identifier of a user's token: the issuer, "|" and the subject.
struct UserIdentifier {
    std::string value;

    // The parts are joined as they are; a "|" inside either is not escaped.
    static UserIdentifier construct(std::string_view issuer, std::string_view subject);

    friend bool operator==(const UserIdentifier&, const UserIdentifier&) = default;
};

// A user as a deployment knows them; it travels only as the identity an
// administrator acts as.
struct UserIdentityAttributes {
    UserIdentifier token_identifier = UserIdentifier::construct("convex", "fake_user");
    std::optional<std::string> issuer;
    std::optional<std::string> subject;
    std::optional<std::string> name;
    std::optional<std::string> given_name;
    std::optional<std::string> family_name;
    std::optional<std::string> nickname;
    std::optional<std::string> preferred_username;
    std::optional<std::string> profile_url;
    std::optional<std::string> picture_url;
    std::optional<std::string> website_url;
    std::optional<std::string> email;
    std::optional<bool> email_verified;
    std::optional<std::string> gender;
    std::optional<std::string> birthday;
    std::optional<std::string> timezone;
    std::optional<std::string> language;
    std::optional<std::string> phone_number;
    std::optional<bool> phone_number_verified;
    std::optional<std::string> address;
    std::optional<std::string> updated_at;
    // Claim name to the claim's compact JSON text, in byte order of the names.
    std::map<std::string, std::string> custom_claims;

    // One flat object: "tokenIdentifier", the present standard keys, then the
    // custom claims by name; a claim named like a standard key replaces its
    // value in place.
    ProtocolResult<Json> to_json() const;
    static ProtocolResult<UserIdentityAttributes> try_from(Json value);

    friend bool operator==(const UserIdentityAttributes&, const UserIdentityAttributes&) = default;
};

}  // namespace tidewell::sync
