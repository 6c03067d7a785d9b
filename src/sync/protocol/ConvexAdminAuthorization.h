#pragma once

#include "sync/protocol/HeaderValue.h"
#include "sync/protocol/ProtocolError.h"

#include <string>
#include <string_view>
#include <utility>

namespace tidewell::sync {

// The "Authorization" header value of an administrator key: "Convex " and the
// key. It is a credential, so it is always marked sensitive and has no text
// form for logs.
class ConvexAdminAuthorization final {
public:
    // Fails when the key holds a control character other than tab.
    static ProtocolResult<ConvexAdminAuthorization> from_admin_key(std::string_view key);

    // Takes the value as it comes, whatever its scheme word.
    static ConvexAdminAuthorization decode(HeaderValue value);

    HeaderValue encode() const { return value_; }

private:
    explicit ConvexAdminAuthorization(std::string bytes) : value_{std::move(bytes), true} {}

    HeaderValue value_;
};

}  // namespace tidewell::sync
