// Bytes on the browser bridge, from the extension through the native
// messaging host or from any process of the user on the bridge's socket: the
// frames are split and read as either end reads them. However the bytes
// arrive, the same messages come out; a message read is written again as the
// same message, so what the host relays says what its sender said; and no
// message is both a request and an answer.
#include "blocking/browser/BrowserBridgeMessage.h"
#include "blocking/browser/NativeMessageFrame.h"
#include "support/fuzz/FuzzDriver.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tidewell::fuzzing {
namespace {

struct Read {
    std::vector<NativeMessageReader::Item> frames;
    std::vector<std::optional<BrowserBridgeMessage>> messages;
};

Read readInPieces(std::string_view bytes, std::size_t pieceSize) {
    platform::RefusalLog refusals(quietLogger());
    NativeMessageReader reader;
    Read read;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        reader.append(bytes.substr(at, pieceSize));
        while (auto frame = reader.next()) {
            read.messages.push_back(receivedBrowserBridgeMessage(*frame, "the fuzzer", refusals));
            read.frames.push_back(std::move(*frame));
        }
    }
    return read;
}

bool sameFrames(const NativeMessageReader::Item& left, const NativeMessageReader::Item& right) {
    if (left.index() != right.index()) return false;
    if (const auto* text = std::get_if<std::string>(&left)) return *text == std::get<std::string>(right);
    return std::get<NativeMessageReader::Oversize>(left).length ==
           std::get<NativeMessageReader::Oversize>(right).length;
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    if (input.empty()) return;
    // The first byte chooses how the stream is cut as it arrives.
    const std::size_t pieceSize = static_cast<unsigned char>(input.front()) % 16 + 1;
    input.remove_prefix(1);
    const Read whole = readInPieces(input, std::max<std::size_t>(input.size(), 1));
    const Read pieces = readInPieces(input, pieceSize);
    require(std::ranges::equal(whole.frames, pieces.frames, sameFrames), "frames do not depend on how bytes arrive");
    for (const auto& message : pieces.messages) {
        if (!message) continue;
        const std::string written = encodeBrowserBridgeMessage(*message);
        require(decodeBrowserBridgeMessage(written) == *message, "a message read is written again unchanged");
        NativeMessageReader reader;
        reader.append(nativeMessageFrame(written));
        const auto framed = reader.next();
        require(framed && std::get<std::string>(*framed) == written, "a relayed message is framed whole");
        require(!(isBrowserBridgeRequest(*message) && isBrowserBridgeAnswer(*message)),
                "no message is both a request and an answer");
    }
}

}  // namespace tidewell::fuzzing
