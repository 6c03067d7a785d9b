#pragma once

#include "account/AuthToken.h"
#include "platform/foundation/URL.h"

#include <expected>
#include <string_view>

// Reads the URL the sign-in page sends the browser to:
// "tidewell://auth/callback?token=<token>".
namespace tidewell::AuthCallbackParser {

enum class ParseError {
    unsupportedURL,  // not the callback URL
    missingToken,    // the callback carries no usable token
};

// Whether `scheme` is the callback's, "tidewell", in any case: a URL's scheme
// is case-insensitive. A start of the program takes the same rule.
bool isCallbackScheme(std::string_view scheme);

// The scheme as `isCallbackScheme` says; host and path must match exactly,
// case included. Only the first "token" query item counts, and it must not be empty.
std::expected<AuthToken, ParseError> parse(const platform::URL& url);

}  // namespace tidewell::AuthCallbackParser
