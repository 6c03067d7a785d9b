/*
 * Builds and unwraps the administrator "Authorization" header value. `from_admin_key` prefixes
 * "Convex " and rejects any control byte except tab. `decode` wraps whatever bytes arrive without
 * checking them.
 */
#include "sync/protocol/ConvexAdminAuthorization.h"

#include <algorithm>
#include <string>

namespace tidewell::sync {

namespace {

bool is_allowed_header_byte(char character) {
    const auto byte = static_cast<unsigned char>(character);
    // Bytes of 0x80 and above pass, so non-ASCII UTF-8 in a key is accepted.
    return (byte >= 0x20 && byte != 0x7F) || byte == '\t';
}

}  // namespace

ProtocolResult<ConvexAdminAuthorization> ConvexAdminAuthorization::from_admin_key(std::string_view key) {
    std::string bytes = "Convex ";
    bytes += key;
    // The message never repeats the key: it is a secret.
    if (!std::ranges::all_of(bytes, is_allowed_header_byte)) {
        return protocol_error("invalid header value: the administrator key holds a control character");
    }
    return ConvexAdminAuthorization(std::move(bytes));
}

ConvexAdminAuthorization ConvexAdminAuthorization::decode(HeaderValue value) {
    return ConvexAdminAuthorization(std::move(value.bytes));
}

}  // namespace tidewell::sync
