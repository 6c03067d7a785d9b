/*
 * Turns an auth callback URL into an AuthToken. The scheme must be `tidewell` in any letter case,
 * the host `auth` and the path `/callback`, otherwise the result is unsupportedURL. A query with
 * no token item, or one with an absent or empty value, gives missingToken.
 */
#include "account/AuthCallbackParser.h"

#include <algorithm>
#include <cctype>

namespace tidewell::AuthCallbackParser {

// ranges::equal also compares lengths, so `TideWell` matches but `tidewell2` does not.
bool isCallbackScheme(std::string_view scheme) {
    return std::ranges::equal(scheme, std::string_view("tidewell"), [](char given, char expected) {
        return std::tolower(static_cast<unsigned char>(given)) == expected;
    });
}

std::expected<AuthToken, ParseError> parse(const platform::URL& url) {
    const auto scheme = url.scheme();
    if (!scheme || !isCallbackScheme(*scheme) || url.host() != "auth" || url.path() != "/callback") {
        return std::unexpected(ParseError::unsupportedURL);
    }
    const auto items = url.queryItems();
    if (!items) return std::unexpected(ParseError::missingToken);
    // When `token` appears more than once, the first occurrence is used.
    const auto token = std::ranges::find(*items, "token", &platform::URLQueryItem::name);
    if (token == items->end() || !token->value || token->value->empty()) {
        return std::unexpected(ParseError::missingToken);
    }
    return AuthToken(*token->value);
}

}  // namespace tidewell::AuthCallbackParser
