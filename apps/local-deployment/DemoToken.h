#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// Sign-in tokens for the demo, in JSON Web Token form (HS256 with a key made
// for this run). The app reads only the payload; the signature is there so
// that the token has the shape a real identity provider's has.
class DemoTokenMinter final {
public:
    static constexpr std::chrono::hours lifetime{8};
    static constexpr std::string_view subject = "demo-user";

    // `issuer` is written into "iss" as given: the app compares it whole.
    explicit DemoTokenMinter(std::string issuer);

    std::string mint(std::chrono::system_clock::time_point now) const;

private:
    std::string issuer_;
    std::string signingKey_;
};

}  // namespace tidewell::localdeployment
