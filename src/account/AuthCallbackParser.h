#pragma once

#include "account/AuthToken.h"
#include "platform/foundation/URL.h"

#include <expected>

// Reads the URL the sign-in page sends the browser to:
// "tidewell://auth/callback?token=<token>".
namespace tidewell::AuthCallbackParser {

enum class ParseError {
    unsupportedURL,  // not the callback URL
    missingToken,    // the callback carries no usable token
};

// Scheme, host and path must match exactly, case included; only the first
// "token" query item counts, and it must not be empty.
std::expected<AuthToken, ParseError> parse(const platform::URL& url);

}  // namespace tidewell::AuthCallbackParser
