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

// Builds the tree as the library's own reader does, and stops as soon as the
// text nests too deep, before anything deeper is read.
class DepthLimitedReader {
public:
    explicit DepthLimitedReader(Json& result) : tree_(result) {}

    bool too_deep() const { return too_deep_; }

    bool null() { return tree_.null(); }
    bool boolean(bool value) { return tree_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return tree_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return tree_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return tree_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return tree_.string(value); }
    bool binary(Json::binary_t& value) { return tree_.binary(value); }
    bool key(Json::string_t& value) { return tree_.key(value); }
    bool start_object(std::size_t size) { return enter() && tree_.start_object(size); }
    bool end_object() {
        --depth_;
        return tree_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && tree_.start_array(size); }
    bool end_array() {
        --depth_;
        return tree_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last_token, const Exception& error) {
        return tree_.parse_error(position, last_token, error);
    }

private:
    bool enter() {
        too_deep_ = ++depth_ > max_json_nesting_depth;
        return !too_deep_;
    }

    nlohmann::detail::json_sax_dom_parser<Json> tree_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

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
    try {
        Json result;
        DepthLimitedReader reader(result);
        Json::sax_parse(text.begin(), text.end(), &reader);
        if (reader.too_deep()) return nested_too_deep_error();
        return result;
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
