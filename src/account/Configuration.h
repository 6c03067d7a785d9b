#pragma once

#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/URL.h"

#include <optional>
#include <string>
#include <string_view>

// Where the app finds its endpoints: the process environment first, then the
// Info dictionary, then values built into the program. Nothing is cached, and
// no lookup fails: a value that does not parse falls through to the next source.
namespace tidewell {

inline constexpr std::string_view signInURLVariable = "TIDEWELL_MACOS_AUTH_URL";
inline constexpr std::string_view deploymentURLVariable = "TIDEWELL_MACOS_CONVEX_URL";
inline constexpr std::string_view expectedIssuerURLVariable = "TIDEWELL_MACOS_EXPECTED_ISSUER_URL";
inline constexpr std::string_view signInURLInfoKey = "TWDefaultAuthURL";
inline constexpr std::string_view deploymentURLInfoKey = "TWConvexURL";
inline constexpr std::string_view buildEnvironmentInfoKey = "TWBuildEnvironment";
inline constexpr std::string_view productionBuildEnvironment = "Production";

platform::URL builtInSignInURL();
// A fixed page of the web service: its address with `path` ("/onboarding").
platform::URL webServicePageURL(std::string_view path);
platform::URL builtInDeploymentURL();
platform::URL builtInIssuerURL();

// The value for `key` when it is a string, trimmed; nothing when that leaves it
// empty or it begins with "$(" (a build setting nobody filled in).
std::optional<std::string> infoPlistString(std::string_view key,
                                           const platform::InfoDictionary& info = platform::InfoDictionary::main());

// The Info dictionary's build environment, "Production" when it names none.
std::string resolveBuildEnvironment(const platform::InfoDictionary& info = platform::InfoDictionary::main());

platform::URL resolveSignInURL(const platform::ProcessEnvironment& environment = platform::SystemProcessEnvironment{},
                               const platform::InfoDictionary& info = platform::InfoDictionary::main());
// The sign-in page without the environment's override.
platform::URL defaultSignInURL(const platform::InfoDictionary& info = platform::InfoDictionary::main());

platform::URL resolveBackendDeploymentURL(
    const platform::ProcessEnvironment& environment = platform::SystemProcessEnvironment{},
    const platform::InfoDictionary& info = platform::InfoDictionary::main());

// The issuer sign-in tokens must carry, for the Info dictionary's build environment.
std::optional<platform::URL> resolveExpectedIssuerURL(
    const platform::ProcessEnvironment& environment = platform::SystemProcessEnvironment{},
    const platform::InfoDictionary& info = platform::InfoDictionary::main());

// A valid override from the environment in any build; else the built-in
// issuer, but only in the "Production" build environment; else none.
std::optional<platform::URL> expectedIssuerURL(std::string_view buildEnvironment,
                                               const platform::ProcessEnvironment& environment);

// The text, trimmed, when it is a URL with the scheme "https" exactly and a host.
std::optional<platform::URL> issuerOverrideURL(std::string_view text);

}  // namespace tidewell
