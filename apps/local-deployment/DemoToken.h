#pragma once

#include "platform/logging/Logger.h"

#include <chrono>
#include <filesystem>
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

// Sign-in tokens for the demo, in JSON Web Token form (HS256), and signed
// cookies. The deployment believes only what its own key signed: anyone on
// the machine can reach its ports.
class DemoTokenMinter final {
public:
    static constexpr std::chrono::hours lifetime{8};
    // `issuer` is written into "iss" as given: the app compares it whole.
    // Signs with a key made for this minter alone.
    explicit DemoTokenMinter(std::string issuer);
    // Signs with the key kept in `keyFile`, made there (owner-only) when
    // there is none, so that a token minted by an earlier run still holds
    // after a restart. A key file that cannot be read is set aside, never
    // written over; when even that fails, the key holds for this run only.
    static DemoTokenMinter withKeyKeptAt(std::string issuer, const std::filesystem::path& keyFile,
                                         std::chrono::system_clock::time_point now, const platform::Logger& logger);

    std::string mint(std::chrono::system_clock::time_point now, const DemoUser& user = setUpDemoUser) const;

    // The "sub" claim of a token signed with this key, for this
    // issuer, not expired at `now`; nothing for any other token.
    std::optional<std::string> verifiedSubject(std::string_view token, std::chrono::system_clock::time_point now) const;

    // `value` with this key's signature, for a cookie, and the value back
    // from such a text; nothing when the signature is not this key's.
    std::string signCookie(std::string_view value) const;
    std::optional<std::string> verifiedCookie(std::string_view signedValue) const;

private:
    DemoTokenMinter(std::string issuer, std::string signingKey);
    std::string signature(std::string_view purpose, std::string_view message) const;

    std::string issuer_;
    std::string signingKey_;
};

}  // namespace tidewell::localdeployment
