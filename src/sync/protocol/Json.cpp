#include "sync/protocol/Json.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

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

bool nested_too_deep(const Json& value) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [container, depth] = pending.back();
        pending.pop_back();
        if (!container->is_structured()) continue;
        if (depth > max_json_nesting_depth) return true;
        for (const auto& element : *container) pending.emplace_back(&element, depth + 1);
    }
    return false;
}

std::unexpected<ProtocolError> nested_too_deep_error() {
    return protocol_error(fmt::format("JSON is nested more than {} arrays and objects deep", max_json_nesting_depth));
}

ProtocolResult<std::string> to_compact_text(const Json& value) {
    if (nested_too_deep(value)) return nested_too_deep_error();
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        return protocol_error(reader_message(error));
    }
}

ProtocolResult<Json> parse_json_text(std::string_view text) {
    if (platform::jsonNestingDepth(text) > max_json_nesting_depth) return nested_too_deep_error();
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
