#include "account/AuthCallbackParser.h"

#include <algorithm>

namespace tidewell::AuthCallbackParser {

std::expected<AuthToken, ParseError> parse(const platform::URL& url) {
    if (url.scheme() != "tidewell" || url.host() != "auth" || url.path() != "/callback") {
        return std::unexpected(ParseError::unsupportedURL);
    }
    const auto items = url.queryItems();
    if (!items) return std::unexpected(ParseError::missingToken);
    const auto token = std::ranges::find(*items, "token", &platform::URLQueryItem::name);
    if (token == items->end() || !token->value || token->value->empty()) {
        return std::unexpected(ParseError::missingToken);
    }
    return AuthToken(*token->value);
}

}  // namespace tidewell::AuthCallbackParser
