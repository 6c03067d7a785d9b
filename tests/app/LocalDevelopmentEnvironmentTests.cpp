#include "account/Configuration.h"
#include "app/common/LocalDevelopmentEnvironment.h"
#include "app/popover/OnboardingMarker.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

// Every case string must parse, because value() throws instead of passing on an empty URL.
platform::URL url(std::string_view text) {
    return platform::URL::fromString(text).value();
}

TEST(LocalDevelopmentEnvironment, TheWordLocalOrALoopbackSignInHostMakesALocalBuild) {
    const struct {
        std::string buildEnvironment;
        std::string signInURL;
        bool local;
    } cases[] = {
        {" Local\n", "https://tidewell.app/desktop-auth", true},
        {"LOCAL", "https://tidewell.app/desktop-auth", true},
        {"localhost", "https://tidewell.app/desktop-auth", false},
        {"local build", "https://tidewell.app/desktop-auth", false},
        {"Production", "https://tidewell.app/desktop-auth", false},
        {"Production", "http://LOCALHOST:5173/desktop-auth", true},
        {"Production", "http://127.0.0.1/desktop-auth", true},
        {"Production", "http://[::1]:8080/desktop-auth", true},
        {"Production", "http://[0:0:0:0:0:0:0:1]/desktop-auth", false},
        {"Production", "http://127.0.0.2/desktop-auth", false},
        {"Production", "http://app.localhost/desktop-auth", false},
        {"Production", "/desktop-auth", false},
        {"", "mailto:someone@localhost", false},
    };
    for (const auto& [buildEnvironment, signInURL, local] : cases)
        EXPECT_EQ(isLocalDevelopmentEnvironment(buildEnvironment, url(signInURL)), local)
            << buildEnvironment << " " << signInURL;
}

TEST(LocalDevelopmentEnvironment, TheOnboardingPageLiesOnALocalSignInHostElseOnTheWebService) {
    const std::string fixedPage = webServicePageURL("/onboarding").absoluteString();
    // The fallback must be https, so it cannot be mistaken for the local http results below.
    ASSERT_TRUE(fixedPage.starts_with("https://")) << fixedPage;
    const struct {
        std::string buildEnvironment;
        std::string signInURL;
        std::string onboarding;
    } cases[] = {
        {"Production", "http://localhost:5173/desktop-auth?redirect=tidewell%3A%2F%2Fauth#top",
         "http://localhost:5173/onboarding"},
        {"local", "https://staging.tidewell.app/desktop-auth?x=1", "https://staging.tidewell.app/onboarding"},
        {"Production", "http://[::1]:8080/sign-in", "http://[::1]:8080/onboarding"},
        {"Production", "https://elsewhere.example/desktop-auth", fixedPage},
        // Local by its word, but no host to build a page on.
        {"local", "/desktop-auth", fixedPage},
    };
    for (const auto& [buildEnvironment, signInURL, onboarding] : cases)
        EXPECT_EQ(webOnboardingURL(buildEnvironment, url(signInURL)).absoluteString(), onboarding) << signInURL;
}

}  // namespace
}  // namespace tidewell::app
