#pragma once

#include "sync/protocol/UserIdentityAttributes.h"

#include <optional>
#include <string>
#include <variant>

namespace tidewell::sync {

// The credentials of an `Authenticate` message. Its diagnostic text redacts
// the key and the token.
struct AuthenticationToken {
    // An administrator key, optionally acting as a user.
    struct Admin {
        std::string key;
        std::optional<UserIdentityAttributes> acting_as;

        friend bool operator==(const Admin&, const Admin&) = default;
    };
    struct User {
        std::string token;

        friend bool operator==(const User&, const User&) = default;
    };
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };

    std::variant<Admin, User, None> content = None{};

    friend bool operator==(const AuthenticationToken&, const AuthenticationToken&) = default;
};

}  // namespace tidewell::sync
