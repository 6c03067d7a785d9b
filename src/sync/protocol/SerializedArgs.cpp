/*
 * Builds argument text in three ways: joining compactly written values into an array, writing one
 * value compactly, or keeping the caller's bytes after checking that they parse.
 */
#include "sync/protocol/SerializedArgs.h"

namespace tidewell::sync {

ProtocolResult<SerializedArgs> SerializedArgs::from_args(const std::vector<Json>& args) {
    std::string text = "[";
    for (const auto& arg : args) {
        auto written = to_compact_text(arg);
        if (!written) return pass_error(written);
        // A length above 1 means a value already follows "[", so commas go only between values. No
        // args gives "[]".
        if (text.size() > 1) text += ',';
        text += *written;
    }
    text += ']';
    return SerializedArgs(std::move(text));
}

ProtocolResult<SerializedArgs> SerializedArgs::from_json(const Json& value) {
    auto text = to_compact_text(value);
    if (!text) return pass_error(text);
    return SerializedArgs(std::move(*text));
}

ProtocolResult<SerializedArgs> SerializedArgs::from_slice(std::string_view bytes) {
    const auto text = trim_json_whitespace(bytes);
    // The parse only validates, and the trimmed bytes are kept as given.
    if (auto parsed = parse_json_text(text); !parsed) return pass_error(parsed);
    return SerializedArgs(std::string(text));
}

}  // namespace tidewell::sync
