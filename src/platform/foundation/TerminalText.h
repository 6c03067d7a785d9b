#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform {

// Text from outside (an argument, a key in a file) as a terminal should print
// it rather than act on it: in double quotes, with `"` and `\` escaped,
// control characters (C0, DEL and C1, ESC among them) and format characters
// (the bidirectional overrides and isolates, zero-width ones, the soft
// hyphen) written as escapes (\x1b, \u{202e}), and bytes that are not UTF-8
// as \xNN.
std::string quotedForTerminal(std::string_view text);

}  // namespace tidewell::platform
