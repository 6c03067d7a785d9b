/*
 * Turns a JSON Web Token into data the account code uses: decodeJWTPayload extracts and parses the
 * payload part, authUserInfo picks identity fields from it, and tokenClaims renders every member
 * as text. Rendering goes through numberText and compactJsonText, which write numbers and nested
 * values the way the platform's JSON writer does, so the text of a given payload's claims is
 * stable.
 */
#include "account/JWTPayload.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/JsonWriter.h"

#include <algorithm>
#include <ranges>

namespace tidewell {
namespace {

// Integers stay exact: unsigned and signed 64-bit values print as integers, and only other numbers
// go through double formatting, so 9007199254740993 is not rounded to a neighbouring double.
std::string numberText(const nlohmann::json& number) {
    if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
    if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
    return platform::jsonNumberText(number.get<double>());
}

// Compact, with object keys in byte order (nlohmann keeps objects sorted) and
// "/" escaped, as the platform's JSON writer writes them.
std::string compactJsonText(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            std::string text = "{";
            for (const auto& [key, member] : value.items()) {
                if (text.size() > 1) text += ',';
                text += platform::jsonStringText(key) + ':' + compactJsonText(member);
            }
            return text + '}';
        }
        case nlohmann::json::value_t::array: {
            std::string text = "[";
            for (const auto& element : value) {
                if (text.size() > 1) text += ',';
                text += compactJsonText(element);
            }
            return text + ']';
        }
        case nlohmann::json::value_t::string:
            return platform::jsonStringText(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::null:
            return "null";
        default:
            return numberText(value);
    }
}

// Booleans become 1 and 0, null becomes the literal <null>, and a nested list or object becomes
// compact JSON such as [1,"a"].
std::string claimText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return numberText(value);
    if (value.is_array() || value.is_object()) return compactJsonText(value);
    return "<null>";
}

std::optional<std::string> stringMember(const nlohmann::json& payload, const char* key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An empty string counts as absent, so an empty name claim lets authUserInfo fall back to the
// given and family names.
std::optional<std::string> nonEmptyStringMember(const nlohmann::json& payload, const char* key) {
    auto text = stringMember(payload, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace

nlohmann::json decodeJWTPayload(std::string_view token) {
    // Empty pieces are dropped, so in a..b..c the second non-empty part is b; a token with no
    // second part yields an empty object.
    auto parts = token | std::views::split('.') | std::views::filter([](auto part) { return !part.empty(); });
    auto second = std::ranges::next(parts.begin(), 1, parts.end());
    if (second == parts.end()) return nlohmann::json::object();

    std::string base64((*second).begin(), (*second).end());
    // Base64url uses - and _ where standard base64 uses + and /, and leaves out padding; a
    // 22-character part gets two = appended to reach 24.
    std::ranges::replace(base64, '-', '+');
    std::ranges::replace(base64, '_', '/');
    if (const auto remainder = base64.size() % 4; remainder > 0) base64.append(4 - remainder, '=');

    const auto bytes = platform::decodeBase64(base64);
    if (!bytes) return nlohmann::json::object();
    auto payload =
        platform::parseJsonText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!payload || !payload->is_object()) return nlohmann::json::object();
    return std::move(*payload);
}

AuthUserInfo authUserInfo(const nlohmann::json& payload) {
    AuthUserInfo info;
    info.subject = stringMember(payload, "sub");
    info.email = stringMember(payload, "email");
    info.username = stringMember(payload, "username");
    info.name = nonEmptyStringMember(payload, "name");
    // Without a usable name claim, given and family names are joined with one space; if only one
    // is present it stands alone, and if neither is, name stays unset.
    if (!info.name) {
        std::string joined;
        for (const char* key : {"given_name", "family_name"}) {
            if (const auto part = nonEmptyStringMember(payload, key)) {
                if (!joined.empty()) joined += ' ';
                joined += *part;
            }
        }
        if (!joined.empty()) info.name = std::move(joined);
    }
    return info;
}

std::vector<AuthTokenClaim> tokenClaims(const nlohmann::json& payload) {
    std::vector<AuthTokenClaim> claims;
    // A payload that is not an object gives no claims rather than failing.
    if (!payload.is_object()) return claims;
    // Members come sorted by key in byte order, which is code-point order for UTF-8.
    for (const auto& [key, value] : payload.items()) claims.push_back({key, claimText(value)});
    return claims;
}

}  // namespace tidewell
