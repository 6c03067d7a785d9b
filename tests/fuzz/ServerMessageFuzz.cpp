// Any text a server could send: parsing and converting it must end in a
// message or an error, never a crash, and a message must render.
#include "sync/protocol/Diagnostic.h"
#include "sync/protocol/ServerMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidewell::sync;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    const auto message = ServerMessage::try_from(std::move(json));
    if (message) {
        if (diagnostic_text(*message).empty()) std::abort();
    } else if (message.error().message.empty()) {
        std::abort();
    }
    return 0;
}
