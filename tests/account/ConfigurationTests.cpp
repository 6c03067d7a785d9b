/*
 * Checks where the account configuration takes its endpoints from: built-in HTTPS values, strings
 * in an Info dictionary, and process environment variables. Info strings are trimmed, and a blank,
 * non-string or unexpanded $(...) value counts as absent. The sign-in page and deployment URLs
 * prefer the untrimmed environment variable, then the Info string, then the built-in value. The
 * expected issuer is a validated HTTPS override, or else the built-in issuer, but only when the
 * build environment reads Production.
 */
#include "account/Configuration.h"
#include "support/URLTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tidewell::platform {
// Lets gtest print a URL as its absolute string in failure messages. It lives in the URL's
// namespace so that argument-dependent lookup finds it.
void PrintTo(const URL& url, std::ostream* stream) {
    *stream << url.absoluteString();
}
}  // namespace tidewell::platform

namespace tidewell {
namespace {

using platform::InfoDictionary;
using platform::InfoValue;
using platform::InMemoryProcessEnvironment;
using platform::URL;

using testing::url;

// An absent value yields an empty dictionary rather than one holding the key, so a case can model
// a missing key.
InfoDictionary info(std::string_view key, std::optional<InfoValue> value) {
    if (!value) return InfoDictionary{};
    return InfoDictionary{{{std::string{key}, *value}}};
}

// When value is nullopt the variable is left unset, not set to an empty string, so the two cases
// stay distinct.
InMemoryProcessEnvironment environment(std::string_view name, std::optional<std::string> value) {
    InMemoryProcessEnvironment environment;
    if (value) environment.set(std::string{name}, *value);
    return environment;
}

// Each built-in endpoint must use https and name a host.
TEST(Configuration, BuiltInEndpointsAreHttpsURLs) {
    for (const auto& builtIn : {builtInSignInURL(), builtInDeploymentURL(), builtInIssuerURL()}) {
        EXPECT_EQ(builtIn.scheme(), "https") << builtIn.absoluteString();
        EXPECT_TRUE(builtIn.host()) << builtIn.absoluteString();
    }
    EXPECT_EQ(builtInSignInURL().path(), "/desktop-auth");
    // Issuers are compared as whole texts, so the built-in one is written as tokens write theirs.
    EXPECT_EQ(builtInIssuerURL().path(), "");
}

// Trimming also removes a no-break space (U+00A0), not only ASCII white space. A value that is an
// unexpanded $(...) reference after trimming is dropped. "a$(b)", which merely contains the
// marker, is kept. Integers, doubles and booleans never count as strings.
TEST(Configuration, InfoStringsAreTrimmedAndUnfilledOrNonStringValuesCountAsAbsent) {
    struct Case {
        std::optional<InfoValue> value;
        std::optional<std::string> expected;
    };
    for (const auto& [value, expected] : std::initializer_list<Case>{
             {std::nullopt, std::nullopt},
             {InfoValue{"local"}, "local"},
             {InfoValue{"  Production\n"}, "Production"},
             {InfoValue{"\u00a0spaced out\t"}, "spaced out"},
             {InfoValue{""}, std::nullopt},
             {InfoValue{" \n "}, std::nullopt},
             {InfoValue{"$(TW_BUILD_ENVIRONMENT)"}, std::nullopt},
             {InfoValue{"  $(TW_BUILD_ENVIRONMENT)"}, std::nullopt},
             {InfoValue{"a$(b)"}, "a$(b)"},
             {InfoValue{std::int64_t{42}}, std::nullopt},
             {InfoValue{1.5}, std::nullopt},
             {InfoValue{true}, std::nullopt},
         }) {
        // The failure label shows the string value, or a placeholder for a missing or non-string
        // value.
        EXPECT_EQ(infoPlistString("TWBuildEnvironment", info("TWBuildEnvironment", value)), expected)
            << (value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                     : "(not a string)");
    }
}

// The sign-in page and the deployment follow the same order: the environment
// untrimmed, then the Info dictionary's string, then the built-in value.
TEST(Configuration, EndpointsComeFromTheEnvironmentThenTheInfoDictionaryThenTheBuild) {
    // Both endpoints run through one case table. Each lookup names its variable, its Info key, its
    // resolver and its fallback.
    struct Lookup {
        const char* name;
        std::string_view variable;
        std::string_view infoKey;
        std::function<URL(const platform::ProcessEnvironment&, const InfoDictionary&)> resolve;
        URL builtIn;
    };
    const std::vector<Lookup> lookups{
        {"sign-in page", "TIDEWELL_MACOS_AUTH_URL", "TWDefaultAuthURL",
         [](const auto& environment, const auto& info) { return resolveSignInURL(environment, info); },
         builtInSignInURL()},
        {"deployment", "TIDEWELL_MACOS_CONVEX_URL", "TWConvexURL",
         [](const auto& environment, const auto& info) { return resolveBackendDeploymentURL(environment, info); },
         builtInDeploymentURL()},
    };
    struct Case {
        std::optional<std::string> variable;
        std::optional<InfoValue> infoValue;
        std::optional<std::string> expected;  // none: the built-in value
    };
    // The variable is read untrimmed. An empty variable, or one with a leading space, is passed
    // over for the Info string, while the relative text "relative/reference" is accepted as it is.
    // A variable that does not parse leaves the built-in value when no Info string is set. The
    // Info string is trimmed, and a $(...), blank, unparseable, integer or boolean value falls
    // through to the built-in URL.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt},
        {"http://127.0.0.1:8787/desktop-auth", InfoValue{"https://info.example/a"},
         "http://127.0.0.1:8787/desktop-auth"},
        {"relative/reference", std::nullopt, "relative/reference"},
        {"", InfoValue{"https://info.example/a"}, "https://info.example/a"},
        {" https://env.example/a", InfoValue{"https://info.example/a"}, "https://info.example/a"},
        {"https://exa mple.com", std::nullopt, std::nullopt},
        {std::nullopt, InfoValue{" https://info.example/a\n"}, "https://info.example/a"},
        {std::nullopt, InfoValue{"$(TW_URL)"}, std::nullopt},
        {std::nullopt, InfoValue{"   "}, std::nullopt},
        {std::nullopt, InfoValue{"https://exa mple.com"}, std::nullopt},
        {std::nullopt, InfoValue{std::int64_t{8080}}, std::nullopt},
        {std::nullopt, InfoValue{false}, std::nullopt},
    };
    // Every case runs against both lookups, so the two endpoints must agree on the order case by
    // case.
    for (const auto& lookup : lookups) {
        for (const auto& [variable, infoValue, expected] : cases) {
            const auto resolved =
                lookup.resolve(environment(lookup.variable, variable), info(lookup.infoKey, infoValue));
            EXPECT_EQ(resolved, expected ? url(*expected) : lookup.builtIn)
                << lookup.name << " with variable " << variable.value_or("(unset)");
        }
    }
    // defaultSignInURL takes only the Info dictionary, so it can fall back only to the built-in
    // page.
    EXPECT_EQ(defaultSignInURL(info("TWDefaultAuthURL", InfoValue{"https://info.example/a"})),
              url("https://info.example/a"));
    EXPECT_EQ(defaultSignInURL(InfoDictionary{}), builtInSignInURL());
}

// A build environment that is missing, blank or not a string counts as production, and so does "
// Production\n" after trimming. "production" in lower case and "local" give no issuer. An override
// is trimmed and kept with its trailing slash. It must use a lower-case https scheme and name a
// host; otherwise it is ignored, and the build environment alone decides.
TEST(Configuration, TheIssuerIsAValidOverrideElseTheBuiltInOneInProductionBuildsOnly) {
    struct Case {
        std::optional<InfoValue> buildEnvironment;
        std::optional<std::string> override;
        std::optional<std::string> expected;  // "built-in" for the built-in issuer
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "built-in"},
        {InfoValue{" "}, std::nullopt, "built-in"},
        {InfoValue{std::int64_t{1}}, std::nullopt, "built-in"},
        {InfoValue{"Production"}, std::nullopt, "built-in"},
        {InfoValue{" Production\n"}, std::nullopt, "built-in"},
        {InfoValue{"production"}, std::nullopt, std::nullopt},
        {InfoValue{"local"}, std::nullopt, std::nullopt},
        {InfoValue{"local"}, "https://issuer.example", "https://issuer.example"},
        {InfoValue{"Production"}, "  https://issuer.example\n", "https://issuer.example"},
        {InfoValue{"Production"}, "https://issuer.example/", "https://issuer.example/"},
        {InfoValue{"Production"}, "http://issuer.example", "built-in"},
        {InfoValue{"Production"}, "HTTPS://issuer.example", "built-in"},
        {InfoValue{"Production"}, "https:///no-host", "built-in"},
        {InfoValue{"Production"}, "issuer.example", "built-in"},
        {InfoValue{"local"}, "http://issuer.example", std::nullopt},
        {InfoValue{"local"}, "", std::nullopt},
    };
    for (const auto& [buildEnvironment, override, expected] : cases) {
        const auto issuer = resolveExpectedIssuerURL(environment("TIDEWELL_MACOS_EXPECTED_ISSUER_URL", override),
                                                     info("TWBuildEnvironment", buildEnvironment));
        // Maps the case's text to the wanted value: no issuer, the built-in issuer, or the parsed
        // override.
        const auto wanted = !expected                 ? std::nullopt
                            : *expected == "built-in" ? std::optional{builtInIssuerURL()}
                                                      : std::optional{url(*expected)};
        EXPECT_EQ(issuer, wanted) << "override " << override.value_or("(unset)");
    }
}

TEST(Configuration, TheIssuerRuleTakesItsInputsAsGiven) {
    EXPECT_EQ(expectedIssuerURL("Production", InMemoryProcessEnvironment{}), builtInIssuerURL());
    EXPECT_EQ(expectedIssuerURL("Staging", InMemoryProcessEnvironment{}), std::nullopt);
    EXPECT_EQ(issuerOverrideURL("\thttps://issuer.example:8443/tenant "), url("https://issuer.example:8443/tenant"));
    EXPECT_EQ(issuerOverrideURL("https://"), std::nullopt);
}

}  // namespace
}  // namespace tidewell
