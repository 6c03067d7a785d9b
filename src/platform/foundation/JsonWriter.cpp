#include "platform/foundation/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tidewell::platform {
namespace {

template <class Number>
std::string numberText(Number number) {
    if (!std::isfinite(number)) {
        throw JsonWritingError("Invalid number in JSON write");
    }
    // Fixed notation of a whole double reaches 309 digits; shortest digits of
    // anything else fit in a few dozen characters.
    std::array<char, 400> buffer{};
    const auto format = std::trunc(number) == number ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, format);
    if (error != std::errc{}) {
        throw JsonWritingError("Number too long for JSON write");
    }
    return std::string(buffer.data(), end);
}

}  // namespace

std::string jsonStringText(std::string_view text) {
    std::string quoted;
    try {
        quoted = nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        throw JsonWritingError("Invalid UTF-8 string in JSON write");
    }
    // "/" never occurs inside an escape sequence of the output, so every one
    // of them is a character of the string itself.
    std::string escaped;
    escaped.reserve(quoted.size());
    for (char character : quoted) {
        if (character == '/') escaped.push_back('\\');
        escaped.push_back(character);
    }
    return escaped;
}

std::string jsonNumberText(double number) {
    return numberText(number);
}

std::string jsonNumberText(float number) {
    return numberText(number);
}

}  // namespace tidewell::platform
