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
// text nests too deep, before anything deeper is read. Room for a message's
// usual members is made once, at an object's first member, rather than grown
// into (see object_with_room).
class DepthLimitedReader {
public:
    explicit DepthLimitedReader(Json& result) : root_(result) {}

    bool too_deep() const { return too_deep_; }

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(Json::number_integer_t value) { return place(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(value); }
    // Copied, not moved: the reader's buffer keeps its room for the next token.
    bool string(Json::string_t& value) { return place(value); }
    bool binary(Json::binary_t& value) { return place(Json::binary(std::move(value))); }
    bool key(Json::string_t& name) {
        auto& members = open_.back()->get_ref<Json::object_t&>();
        if (members.empty()) members.reserve(usual_member_count);
        // A repeated key takes the new value where the first one stands.
        member_ = &members[name];
        return true;
    }
    bool start_object(std::size_t) { return enter(Json::value_t::object); }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(Json::value_t::array); }
    bool end_array() { return leave(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    static constexpr std::size_t usual_member_count = 8;

    // Puts a value where the text has it: the whole tree, the next element of
    // the open array, or the member of the open object named last.
    template <typename Value>
    bool place(Value&& value) {
        placed(std::forward<Value>(value));
        return true;
    }

    template <typename Value>
    Json* placed(Value&& value) {
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        if (open_.back()->is_array()) {
            auto& elements = open_.back()->get_ref<Json::array_t&>();
            elements.emplace_back(std::forward<Value>(value));
            return &elements.back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }

    bool enter(Json::value_t kind) {
        too_deep_ = open_.size() + 1 > max_json_nesting_depth;
        if (too_deep_) return false;
        open_.push_back(placed(kind));
        return true;
    }

    bool leave() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;  // the arrays and objects still open, innermost last
    Json* member_ = nullptr;
    bool too_deep_ = false;
};

}  // namespace

Json object_with_room(std::size_t members) {
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

bool nested_too_deep(const Json& value) {
    std::vector<std::pair<const Json*, std::size_t>> pending;
    // A message's members and those of its arguments, without growing.
    pending.reserve(32);
    pending.emplace_back(&value, 1);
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
