// Any text a server could send, read as the connection reads each frame:
// parsing and converting it must end in a message or an error, never a crash,
// and a message must render.
#include "support/fuzz/FuzzDriver.h"
#include "sync/protocol/Diagnostic.h"
#include "sync/protocol/Json.h"
#include "sync/protocol/ServerMessage.h"

void tidewell::fuzzing::fuzzOneInput(std::string_view input) {
    using namespace tidewell::sync;
    auto json = parse_json_text(input);
    if (!json) {
        require(!json.error().message.empty(), "unreadable text says why");
        return;
    }
    const auto message = ServerMessage::try_from(std::move(*json));
    if (message) {
        require(!diagnostic_text(*message).empty(), "a message renders");
    } else {
        require(!message.error().message.empty(), "a refused message says why");
    }
}
