#pragma once

#include "platform/foundation/JsonDecoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tidewell::sync {

// The one key of the tagged forms that JSON numbers cannot carry.
struct ConvexTypeKey {
    static constexpr std::string_view integer = "$integer";
    static constexpr std::string_view float_ = "$float";
};

// The leading `needed` (at most 8) bytes of the base64 text under `key` of the
// object `value`, zero-filled past them. A missing key or a non-text value
// fails as the JSON reader does; text that is not base64, or too short, is
// corrupted data.
platform::Decoded<std::array<std::uint8_t, 8>> decodeTaggedBytes(const nlohmann::json& value,
                                                                 const platform::CodingPath& path, std::string_view key,
                                                                 std::size_t needed);

}  // namespace tidewell::sync
