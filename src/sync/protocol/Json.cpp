#include "sync/protocol/Json.h"

namespace tidewell::sync {

namespace {

// The library prefixes its messages with an identifier such as
// "[json.exception.parse_error.101] "; the reader's own words follow it.
std::string reader_message(const nlohmann::json::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with('[')) {
        if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

}  // namespace

ProtocolResult<std::string> to_compact_text(const Json& value) {
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        return protocol_error(reader_message(error));
    }
}

ProtocolResult<Json> parse_json_text(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return protocol_error(reader_message(error));
    }
}

std::string_view trim_json_whitespace(std::string_view text) {
    constexpr std::string_view whitespace = " \t\n\r";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

}  // namespace tidewell::sync
