/*
 * Reads the tagged member `key` of a JSON object, whose value must be a base64 string. It returns
 * that string's first `needed` bytes in an 8-byte array whose remaining bytes are zero. Errors
 * name the object's path until the member is found, and the member's path afterwards.
 */
#include "sync/client/app/ConvexTypeKey.h"

#include "platform/foundation/Base64.h"

#include <algorithm>
#include <string>

namespace tidewell::sync {

platform::Decoded<std::array<std::uint8_t, 8>> decodeTaggedBytes(const nlohmann::json& value,
                                                                 const platform::CodingPath& path, std::string_view key,
                                                                 std::size_t needed) {
    const auto member = value.find(key);
    if (member == value.end()) return std::unexpected(platform::keyNotFoundError(path, key));
    const platform::CodingPath memberPath = path.appending(key);
    if (member->is_null()) return std::unexpected(platform::valueNotFoundError(memberPath, "a string"));
    if (!member->is_string()) return std::unexpected(platform::typeMismatchError(memberPath, "a string", *member));

    const auto decoded = platform::decodeBase64(member->get_ref<const std::string&>());
    if (!decoded) {
        return std::unexpected(
            platform::dataCorruptedError(memberPath, "Invalid base64: " + decoded.error().description()));
    }
    // A longer payload is accepted and its extra bytes are ignored.
    if (decoded->size() < needed) {
        return std::unexpected(platform::dataCorruptedError(
            memberPath,
            "Expected at least " + std::to_string(needed) + " bytes, found " + std::to_string(decoded->size()) + "."));
    }
    std::array<std::uint8_t, 8> bytes{};
    // With needed 4 and 8 decoded bytes, bytes 0–3 are copied and 4–7 stay zero. The min keeps a
    // `needed` above 8 from writing past the array.
    std::copy_n(decoded->begin(), std::min(needed, bytes.size()), bytes.begin());
    return bytes;
}

}  // namespace tidewell::sync
