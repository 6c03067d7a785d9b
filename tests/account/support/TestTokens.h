#pragma once

#include "platform/foundation/Base64.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell::testing {

inline std::string base64URL(std::string_view bytes) {
    auto text = platform::encodeBase64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::ranges::replace(text, '+', '-');
    std::ranges::replace(text, '/', '_');
    std::erase(text, '=');
    return text;
}

// A JSON Web Token with this payload (JSON text), an unchecked header and a
// made-up signature.
inline std::string jwt(std::string_view payloadJson) {
    return base64URL(R"({"alg":"RS256","typ":"JWT"})") + "." + base64URL(payloadJson) + ".c2lnbmF0dXJl";
}

}  // namespace tidewell::testing
