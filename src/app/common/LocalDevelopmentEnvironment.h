#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

namespace tidewell::app {

// A local development build: the build environment says "local" (in any case,
// blanks around it ignored), or the sign-in page lies on a loopback host
// ("localhost", "127.0.0.1" or "::1", an IPv6 literal taken without its brackets).
bool isLocalDevelopmentEnvironment(std::string_view buildEnvironment, const platform::URL& signInURL);

// A local build's own page on its sign-in page's host: scheme, host and port
// kept, the path replaced, the query and fragment dropped. Nothing when the
// sign-in page is not an absolute URL with a host.
std::optional<platform::URL> localDevelopmentPageURL(const platform::URL& signInURL, std::string_view path);

// A page of the web service: in a local development build the local page on
// the sign-in page's host, when there is one, else the web service's own.
platform::URL localOrWebServicePageURL(std::string_view buildEnvironment, const platform::URL& signInURL,
                                       std::string_view path);

}  // namespace tidewell::app
