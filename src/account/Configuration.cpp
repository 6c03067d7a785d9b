/*
 * Resolves the sign-in page, backend deployment, web pages and expected token issuer. Each lookup
 * tries the process environment, then the Info dictionary, then the build's own values.
 * Environment and Info texts pass through settingURL, so an empty or unparsable text yields
 * nothing and the next source is tried. Only builtIn can end the process, and only over a value
 * the build itself supplied.
 */
#include "account/Configuration.h"

#include "platform/foundation/UnicodeText.h"

#include <cstdlib>

namespace tidewell {
namespace {

platform::URL builtIn(std::string_view text) {
    // The build's own values; a build with one that does not parse is broken.
    auto url = platform::URL::fromString(text);
    // std::abort ends the process at once, so a caller never receives a built-in URL that failed
    // to parse.
    if (!url) std::abort();
    return *url;
}

// The platform's parser takes the empty text for an empty relative reference;
// an empty setting names no endpoint.
std::optional<platform::URL> settingURL(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return platform::URL::fromString(text);
}

std::optional<platform::URL> environmentURL(const platform::ProcessEnvironment& environment,
                                            std::string_view variable) {
    const auto text = environment.value(variable);
    if (!text) return std::nullopt;
    return settingURL(*text);
}

std::optional<platform::URL> infoURL(const platform::InfoDictionary& info, std::string_view key) {
    const auto text = infoPlistString(key, info);
    if (!text) return std::nullopt;
    return settingURL(*text);
}

}  // namespace

platform::URL builtInSignInURL() {
    return builtIn(TIDEWELL_BUILT_IN_SIGN_IN_URL);
}

platform::URL webServicePageURL(std::string_view path) {
    // The path is joined to the service address as plain text before parsing, so it must bring its
    // own leading "/".
    return builtIn(std::string(TIDEWELL_WEB_SERVICE_URL) + std::string(path));
}

platform::URL builtInDeploymentURL() {
    return builtIn(TIDEWELL_BUILT_IN_DEPLOYMENT_URL);
}

platform::URL builtInIssuerURL() {
    return builtIn(TIDEWELL_BUILT_IN_ISSUER_URL);
}

std::optional<std::string> infoPlistString(std::string_view key, const platform::InfoDictionary& info) {
    const auto value = info.string(key);
    if (!value) return std::nullopt;
    const auto trimmed = platform::trimmingWhitespaceAndNewlines(*value);
    // For example, "  $(TW_URL)  " trims to "$(TW_URL)" and is dropped, just like text that is
    // only whitespace.
    if (trimmed.empty() || trimmed.starts_with("$(")) return std::nullopt;
    return std::string{trimmed};
}

std::string resolveBuildEnvironment(const platform::InfoDictionary& info) {
    // An Info dictionary without the key counts as a production build, which turns on the built-in
    // issuer check.
    return infoPlistString(buildEnvironmentInfoKey, info).value_or(std::string{productionBuildEnvironment});
}

platform::URL resolveSignInURL(const platform::ProcessEnvironment& environment, const platform::InfoDictionary& info) {
    // The environment wins in every build environment, ahead of the Info dictionary.
    if (auto url = environmentURL(environment, signInURLVariable)) return *url;
    return defaultSignInURL(info);
}

platform::URL defaultSignInURL(const platform::InfoDictionary& info) {
    // value_or evaluates its argument first, so the built-in URL is parsed, and must be valid,
    // even when the Info dictionary supplies one.
    return infoURL(info, signInURLInfoKey).value_or(builtInSignInURL());
}

platform::URL resolveBackendDeploymentURL(const platform::ProcessEnvironment& environment,
                                          const platform::InfoDictionary& info) {
    if (auto url = environmentURL(environment, deploymentURLVariable)) return *url;
    return infoURL(info, deploymentURLInfoKey).value_or(builtInDeploymentURL());
}

std::optional<platform::URL> resolveExpectedIssuerURL(const platform::ProcessEnvironment& environment,
                                                      const platform::InfoDictionary& info) {
    return expectedIssuerURL(resolveBuildEnvironment(info), environment);
}

std::optional<platform::URL> expectedIssuerURL(std::string_view buildEnvironment,
                                               const platform::ProcessEnvironment& environment) {
    if (const auto text = environment.value(expectedIssuerURLVariable)) {
        if (auto url = issuerOverrideURL(*text)) return url;
    }
    // The comparison is exact, so "production" gets no expected issuer, and issuerMatches then
    // accepts any token.
    if (buildEnvironment == productionBuildEnvironment) return builtInIssuerURL();
    return std::nullopt;
}

std::optional<platform::URL> issuerOverrideURL(std::string_view text) {
    // Trimming comes before parsing, so text that is only whitespace ends up empty and settingURL
    // returns nothing.
    auto url = settingURL(platform::trimmingWhitespaceAndNewlines(text));
    if (!url || url->scheme() != "https" || !url->host()) return std::nullopt;
    return url;
}

}  // namespace tidewell
