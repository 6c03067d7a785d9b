/*
 * Renders a ClientError as text in two forms. to_string gives the case name and its field as they
 * are. debug_text gives the case name with the field inside double quotes, escaped by quoted. Each
 * form visits the variant once and covers all four cases.
 */
#include "sync/client/mobile/client_error.h"

namespace tidewell::sync {
namespace {

// Wraps the text in double quotes and puts a backslash before each quote or backslash inside it;
// for example a"b\c becomes "a\"b\\c".
std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (const char character : text) {
        if (character == '"' || character == '\\') result += '\\';
        result += character;
    }
    return result + '"';
}

}  // namespace

std::string ClientError::to_string() const {
    struct Display {
        std::string operator()(const InternalError& e) const { return "InternalError: " + e.msg; }
        // A ConvexError shows its data, which is the application error's JSON text, because no
        // message is carried.
        std::string operator()(const ConvexError& e) const { return "ConvexError: " + e.data; }
        std::string operator()(const ServerError& e) const { return "ServerError: " + e.msg; }
        std::string operator()(const AuthError& e) const { return "AuthError: " + e.msg; }
    };
    return std::visit(Display{}, error);
}

std::string ClientError::debug_text() const {
    struct Debug {
        std::string operator()(const InternalError& e) const { return "InternalError(msg: " + quoted(e.msg) + ")"; }
        std::string operator()(const ConvexError& e) const { return "ConvexError(data: " + quoted(e.data) + ")"; }
        std::string operator()(const ServerError& e) const { return "ServerError(msg: " + quoted(e.msg) + ")"; }
        std::string operator()(const AuthError& e) const { return "AuthError(msg: " + quoted(e.msg) + ")"; }
    };
    return std::visit(Debug{}, error);
}

}  // namespace tidewell::sync
