#pragma once

#include "sync/protocol/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace tidewell::sync {

// The JSON text of a function's argument list, kept exactly as written; two
// are equal only when their texts are equal byte for byte.
class SerializedArgs final {
public:
    // Takes the text as it is, unchecked; writing a message checks it.
    explicit SerializedArgs(std::string text) : text_(std::move(text)) {}

    // The compact text of the array of `args`.
    static ProtocolResult<SerializedArgs> from_args(const std::vector<Json>& args);
    // Exactly one JSON value of any kind, whitespace around it allowed.
    static ProtocolResult<SerializedArgs> from_slice(std::string_view bytes);

    // The text read back as the JSON value it holds; fails when it is not
    // exactly one JSON value.
    ProtocolResult<Json> to_json() const { return parse_json_text(text_); }
    // The compact text of `value`.
    static ProtocolResult<SerializedArgs> from_json(const Json& value);

    const std::string& text() const { return text_; }

    friend bool operator==(const SerializedArgs&, const SerializedArgs&) = default;

private:
    std::string text_;
};

}  // namespace tidewell::sync
