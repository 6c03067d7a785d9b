#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// Whom a newcomer may sign in as: someone whose account is set up, and
// someone whose account still needs setup.
struct DemoUser {
    std::string_view subject;
    std::string_view name;
    std::string_view email;
};
inline constexpr DemoUser setUpDemoUser{"demo-user", "Demo User", "demo@tidewell.invalid"};
inline constexpr DemoUser newDemoUser{"new-user", "New User", "new@tidewell.invalid"};
inline constexpr DemoUser demoUsers[] = {setUpDemoUser, newDemoUser};

// Sign-in tokens for the demo, in JSON Web Token form (HS256 with a key made
// for this run). The app reads only the payload; the signature is there so
// that the token has the shape a real identity provider's has.
class DemoTokenMinter final {
public:
    static constexpr std::chrono::hours lifetime{8};
    // `issuer` is written into "iss" as given: the app compares it whole.
    explicit DemoTokenMinter(std::string issuer);

    std::string mint(std::chrono::system_clock::time_point now, const DemoUser& user = setUpDemoUser) const;

    // The "sub" claim of a token in this form, unchecked: the demo trusts
    // whoever holds a token.
    static std::optional<std::string> subjectOf(std::string_view token);

private:
    std::string issuer_;
    std::string signingKey_;
};

}  // namespace tidewell::localdeployment
