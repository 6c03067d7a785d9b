#pragma once

#include "sync/protocol/ProtocolError.h"

#include <string>
#include <string_view>

namespace tidewell::sync {

// Writes compact JSON text (no whitespace between tokens) straight into one
// string, byte for byte as the JSON library's own compact writer would, so
// that values need no tree of their own to become text.
class JsonTextWriter final {
public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void raw(char character) { out_.push_back(character); }
    void raw(std::string_view text) { out_.append(text); }
    void number(double number);  // finite numbers only
    void boolean(bool flag) { raw(flag ? std::string_view("true") : std::string_view("false")); }
    void null() { raw("null"); }
    // Text that is not UTF-8 is refused, with the library's words for it.
    ProtocolResult<void> string(std::string_view text);

private:
    std::string& out_;
};

}  // namespace tidewell::sync
