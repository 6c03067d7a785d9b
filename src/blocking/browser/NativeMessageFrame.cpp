/*
 * Writes messages behind a four-byte length header in the machine's byte order, and reads them
 * back from a stream arriving in pieces: append buffers bytes, and next is called repeatedly to
 * take out one whole message at a time.
 */
#include "blocking/browser/NativeMessageFrame.h"

#include <algorithm>
#include <cstring>

namespace tidewell {
namespace {

constexpr std::size_t headerSize = sizeof(std::uint32_t);

}  // namespace

std::string nativeMessageFrame(std::string_view message) {
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string frame(headerSize, '\0');
    std::memcpy(frame.data(), &length, headerSize);
    frame.append(message);
    return frame;
}

void NativeMessageReader::append(std::string_view bytes) {
    const auto skipped = std::min(skipping_, bytes.size());
    skipping_ -= skipped;
    buffer_.append(bytes.substr(skipped));
}

std::optional<NativeMessageReader::Item> NativeMessageReader::next() {
    if (buffer_.size() < headerSize) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, buffer_.data(), headerSize);
    // Oversized frames are dropped without buffering them. For example, length 1000 with 300 body
    // bytes held erases 304 bytes and leaves skipping_ at 700 for append to discard.
    if (length > maximumNativeMessageSize) {
        const auto buffered = std::min<std::size_t>(length, buffer_.size() - headerSize);
        skipping_ = length - buffered;
        buffer_.erase(0, headerSize + buffered);
        return Oversize{length};
    }
    if (buffer_.size() < headerSize + length) return std::nullopt;
    std::string message = buffer_.substr(headerSize, length);
    buffer_.erase(0, headerSize + length);
    return message;
}

}  // namespace tidewell
