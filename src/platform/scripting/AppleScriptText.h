#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform {

// `text` as a double-quoted script string literal: backslashes doubled, then
// double quotes escaped, so the text can never end the literal early.
std::string appleScriptStringLiteral(std::string_view text);

}  // namespace tidewell::platform
