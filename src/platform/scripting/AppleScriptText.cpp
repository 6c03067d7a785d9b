/*
 * One pass puts a backslash before each backslash or double quote: a"b becomes "a\"b".
 */
#include "platform/scripting/AppleScriptText.h"

namespace tidewell::platform {

std::string appleScriptStringLiteral(std::string_view text) {
    std::string literal = "\"";
    for (const char character : text) {
        if (character == '\\' || character == '"') literal += '\\';
        literal += character;
    }
    return literal + '"';
}

}  // namespace tidewell::platform
