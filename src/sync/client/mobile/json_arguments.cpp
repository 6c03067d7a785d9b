/*
 * Converts values at the application boundary. parse_json_args turns each argument's JSON text
 * into a Value, after with_signed_zeros has rewritten each bare -0 as -0.0.
 * handle_direct_function_result turns a FunctionResult into compact JSON text or a ClientError.
 */
#include "sync/client/mobile/json_arguments.h"

#include "sync/protocol/Json.h"

#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

namespace tidewell::sync {
namespace {

// These are the characters that continue a number after a leading zero. A zero followed by any of
// them is not a bare -0, as in -0.5, -0e1 or -05.
bool continues_number(char character) {
    return (character >= '0' && character <= '9') || character == '.' || character == 'e' || character == 'E';
}

// The JSON reader takes the number -0 for the integer 0, and every argument
// number is a float: written as -0.0 it keeps its sign.
std::string with_signed_zeros(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    bool in_string = false;
    // Walks the text once, copying each character. It tracks whether it is inside a string, so a
    // "-0" in string contents is left alone.
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        kept += character;
        if (in_string) {
            // An escape copies the next character too, so an escaped quote such as \" does not end
            // the string.
            if (character == '\\' && index + 1 < text.size())
                kept += text[++index];
            else if (character == '"')
                in_string = false;
        } else if (character == '"') {
            in_string = true;
        } else if (character == '-' && index + 1 < text.size() && text[index + 1] == '0' &&
                   (index + 2 == text.size() || !continues_number(text[index + 2]))) {
            // Example: [-0,-0.5] becomes [-0.0,-0.5]. The minus is already copied, so appending
            // 0.0 and skipping the zero writes -0.0, while -0.5 fails the check because '.'
            // continues the number.
            kept += "0.0";
            ++index;
        }
    }
    return kept;
}

}  // namespace

// Arguments are converted in the map's name order. The first one that fails throws, so a partly
// filled object is never returned.
Value::Object parse_json_args(const std::map<std::string, std::string>& args) {
    Value::Object values;
    for (const auto& [name, text] : args) {
        auto json = parse_json_text(with_signed_zeros(text));
        if (!json) throw std::runtime_error("Invalid JSON data from FFI: " + json.error().message);
        auto value = Value::from_json(std::move(*json));
        if (!value) throw std::runtime_error("Invalid Convex data from FFI: " + value.error().message);
        values.emplace(name, std::move(*value));
    }
    return values;
}

std::expected<std::string, ClientError> handle_direct_function_result(const FunctionResult& result) {
    return std::visit(
        [](const auto& outcome) -> std::expected<std::string, ClientError> {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, Value>) {
                auto text = outcome.to_text();
                // A value that cannot be written as JSON text becomes an InternalError carrying
                // the writer's message.
                if (!text) return std::unexpected(ClientError::internal(text.error().message));
                return std::move(*text);
            } else if constexpr (std::is_same_v<Outcome, ErrorMessage>) {
                // A refused identity becomes AuthError; any other server message becomes
                // ServerError.
                if (outcome.authentication_refused) return std::unexpected(ClientError::auth(outcome.message));
                return std::unexpected(ClientError::server(outcome.message));
            } else {
                // The remaining alternative is an application error. Only its data is kept, as
                // ConvexError, and data that cannot be written as text becomes an InternalError.
                auto data = outcome.data.to_text();
                if (!data) return std::unexpected(ClientError::internal(data.error().message));
                return std::unexpected(ClientError::convex(std::move(*data)));
            }
        },
        result);
}

}  // namespace tidewell::sync
