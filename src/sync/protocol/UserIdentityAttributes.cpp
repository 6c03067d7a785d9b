/*
 * Converts user identity attributes to and from one flat JSON object. The standard_keys table ties
 * each standard JSON key to a member pointer, so both directions walk the same table, and keys
 * outside it become custom claims kept as compact JSON text. Reading fills the members first, then
 * settles the token identifier, and only then turns the claims into text.
 */
#include "sync/protocol/UserIdentityAttributes.h"

#include "sync/protocol/JsonReader.h"

#include <array>
#include <variant>
#include <vector>

namespace tidewell::sync {

namespace {

using TextField = std::optional<std::string> UserIdentityAttributes::*;
using FlagField = std::optional<bool> UserIdentityAttributes::*;

// A field is either a text member or a flag member; std::visit on the variant picks the read or
// write code for its type.
struct StandardKey {
    std::string_view key;
    std::variant<TextField, FlagField> field;
};

// Every standard key after "tokenIdentifier", in the order they are written.
constexpr std::array<StandardKey, 20> standard_keys{{
    {"issuer", &UserIdentityAttributes::issuer},
    {"subject", &UserIdentityAttributes::subject},
    {"name", &UserIdentityAttributes::name},
    {"givenName", &UserIdentityAttributes::given_name},
    {"familyName", &UserIdentityAttributes::family_name},
    {"nickname", &UserIdentityAttributes::nickname},
    {"preferredUsername", &UserIdentityAttributes::preferred_username},
    {"profileUrl", &UserIdentityAttributes::profile_url},
    {"pictureUrl", &UserIdentityAttributes::picture_url},
    {"websiteUrl", &UserIdentityAttributes::website_url},
    {"email", &UserIdentityAttributes::email},
    {"emailVerified", &UserIdentityAttributes::email_verified},
    {"gender", &UserIdentityAttributes::gender},
    {"birthday", &UserIdentityAttributes::birthday},
    {"timezone", &UserIdentityAttributes::timezone},
    {"language", &UserIdentityAttributes::language},
    {"phoneNumber", &UserIdentityAttributes::phone_number},
    {"phoneNumberVerified", &UserIdentityAttributes::phone_number_verified},
    {"address", &UserIdentityAttributes::address},
    {"updatedAt", &UserIdentityAttributes::updated_at},
}};

constexpr std::string_view token_identifier_key = "tokenIdentifier";

// A linear scan over the twenty entries; returns null for any key that is not in the table,
// "tokenIdentifier" included.
const StandardKey* find_standard_key(std::string_view key) {
    for (const auto& standard : standard_keys) {
        if (standard.key == key) return &standard;
    }
    return nullptr;
}

// Null leaves the field absent; a value of the field's JSON type fills it.
ProtocolResult<void> read_optional_text(Json& value, std::optional<std::string>& field) {
    if (value.is_null()) return {};
    if (!value.is_string()) return std::unexpected(invalid_type_error(value, "a string"));
    // The string is moved out of the parsed JSON rather than copied; try_from takes its argument
    // by value, so it owns what it empties.
    field = std::move(value.get_ref<std::string&>());
    return {};
}

ProtocolResult<void> read_optional_flag(const Json& value, std::optional<bool>& field) {
    if (value.is_null()) return {};
    if (!value.is_boolean()) return std::unexpected(invalid_type_error(value, "a boolean"));
    field = value.get<bool>();
    return {};
}

}  // namespace

UserIdentifier UserIdentifier::construct(std::string_view issuer, std::string_view subject) {
    std::string value(issuer);
    value += '|';
    value += subject;
    return {std::move(value)};
}

ProtocolResult<Json> UserIdentityAttributes::to_json() const {
    // Every claim's text is parsed before the object is built, so a claim that fails to parse
    // returns an error with nothing half-written.
    std::vector<Json> claims;
    claims.reserve(custom_claims.size());
    for (const auto& [claim_name, text] : custom_claims) {
        auto claim = parse_json_text(text);
        if (!claim) return pass_error(claim);
        claims.push_back(std::move(*claim));
    }
    Json object = Json::object();
    object[token_identifier_key] = token_identifier.value;
    for (const auto& standard : standard_keys) {
        std::visit(
            [&](auto member) {
                // Absent optionals are skipped, so only present standard keys appear; a flag
                // holding false is present and is written.
                if (const auto& field = this->*member) object[standard.key] = *field;
            },
            standard.field);
    }
    auto claim = claims.begin();
    // The iterator stays in step because this loop walks custom_claims in the same map order as
    // the parse loop above.
    for (const auto& [claim_name, text] : custom_claims) object[claim_name] = std::move(*claim++);
    return object;
}

ProtocolResult<UserIdentityAttributes> UserIdentityAttributes::try_from(Json value) {
    if (!value.is_object()) return std::unexpected(invalid_type_error(value, "struct UserIdentityAttributesJson"));
    UserIdentityAttributes identity;
    std::optional<std::string> token_identifier;
    std::map<std::string, Json> claims;
    for (auto& [key, entry] : value.get_ref<Json::object_t&>()) {
        ProtocolResult<void> read;
        // A null for any known key leaves it unset, and a wrong type, such as a number for
        // "email", ends reading with an error.
        if (key == token_identifier_key) {
            read = read_optional_text(entry, token_identifier);
        } else if (const auto* standard = find_standard_key(key)) {
            read = std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), TextField>) {
                        return read_optional_text(entry, identity.*member);
                    } else {
                        return read_optional_flag(entry, identity.*member);
                    }
                },
                standard->field);
        } else {
            // Unknown keys are kept as raw JSON until the identifier is settled; a null under an
            // unknown key is kept as a claim too.
            claims.emplace(key, std::move(entry));
        }
        if (!read) return pass_error(read);
    }
    // An explicit "tokenIdentifier" wins; otherwise issuer "a" and subject "b" give "a|b". The
    // member's default value never survives reading, since one of these branches must assign or
    // fail.
    if (token_identifier) {
        identity.token_identifier = {std::move(*token_identifier)};
    } else if (identity.issuer && identity.subject) {
        identity.token_identifier = UserIdentifier::construct(*identity.issuer, *identity.subject);
    } else {
        return protocol_error(R"(Either "tokenIdentifier" or "issuer" and "subject" must be set)");
    }
    for (auto& [claim_name, claim] : claims) {
        auto text = to_compact_text(claim);
        if (!text) return pass_error(text);
        identity.custom_claims.emplace(claim_name, std::move(*text));
    }
    return identity;
}

}  // namespace tidewell::sync
