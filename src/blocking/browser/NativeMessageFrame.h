#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell {

// The browsers' native messaging frame: a 4-byte length in this machine's byte
// order, then that many bytes of JSON. The bridge's socket to the app carries
// the same frames. Nothing the bridge sends comes near the limit, which keeps
// a confused or hostile peer from making either side buffer without end.
inline constexpr std::size_t maximumNativeMessageSize = 1024 * 1024;

std::string nativeMessageFrame(std::string_view message);

// Splits a byte stream into messages. A frame over the limit is refused and
// its bytes are skipped as they arrive, so the stream stays in step.
class NativeMessageReader final {
public:
    struct Oversize {
        std::uint32_t length = 0;
    };
    using Item = std::variant<std::string, Oversize>;

    void append(std::string_view bytes);
    // The next whole message or refusal, or nothing until more bytes arrive.
    std::optional<Item> next();

private:
    std::string buffer_;
    std::size_t skipping_ = 0;
};

}  // namespace tidewell
