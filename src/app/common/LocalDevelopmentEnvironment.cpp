/*
 * Decides whether a build is local and builds page URLs from the sign-in URL. A build environment
 * of "local" decides first; otherwise the sign-in URL's host is compared with the loopback names.
 * localOrWebServicePageURL falls back to the web service's page whenever the local check fails or
 * no local URL can be built.
 */
#include "app/common/LocalDevelopmentEnvironment.h"

#include "account/Configuration.h"
#include "platform/foundation/UnicodeText.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace tidewell::app {

bool isLocalDevelopmentEnvironment(std::string_view buildEnvironment, const platform::URL& signInURL) {
    if (platform::lowercased(platform::trimmingWhitespaceAndNewlines(buildEnvironment)) == "local") return true;
    // Parsed as a reference, so a relative string does not fail the parse. Without an authority
    // there is no host, so the build is not local.
    const auto url = boost::urls::parse_uri_reference(signInURL.absoluteString());
    if (!url || !url->has_authority()) return false;
    const auto encodedHost = url->encoded_host();
    // Lowercased so that "LocalHost" matches.
    std::string host = platform::lowercased(std::string_view(encodedHost.data(), encodedHost.size()));
    // Brackets are stripped only around something, so "[::1]" becomes "::1" while "[]" stays as it
    // is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    constexpr std::array<std::string_view, 3> loopbackHosts{"localhost", "127.0.0.1", "::1"};
    return std::ranges::find(loopbackHosts, host) != loopbackHosts.end();
}

std::optional<platform::URL> localDevelopmentPageURL(const platform::URL& signInURL, std::string_view path) {
    // This stricter parse needs a scheme, and an empty host also gives nothing.
    const auto parsed = boost::urls::parse_uri(signInURL.absoluteString());
    if (!parsed || parsed->encoded_host().empty()) return std::nullopt;
    boost::urls::url page(*parsed);
    page.set_path(path);
    page.remove_query();
    page.remove_fragment();
    return platform::URL::fromString(page.buffer());
}

platform::URL localOrWebServicePageURL(std::string_view buildEnvironment, const platform::URL& signInURL,
                                       std::string_view path) {
    if (isLocalDevelopmentEnvironment(buildEnvironment, signInURL)) {
        if (auto local = localDevelopmentPageURL(signInURL, path)) return *local;
    }
    return webServicePageURL(path);
}

}  // namespace tidewell::app
