/*
 * Converts Value to and from the wire JSON. There, integers, non-finite or negative-zero floats
 * and bytes travel as one-key objects tagged "$integer", "$float" or "$bytes", holding text.
 * Reading goes through read, which moves strings out and frees containers as it converts. Writing
 * builds a Json tree via to_json, or text directly via write with a size estimate from text_size.
 * The array and object constructors track depth_, so no value nests beyond max_nesting_depth,
 * which bounds every recursion here. export_json gives a plainer form and cmp a total order.
 */
#include "sync/protocol/Value.h"

#include "platform/foundation/Base64.h"
#include "sync/protocol/CounterText.h"
#include "sync/protocol/JsonFields.h"
#include "sync/protocol/JsonReader.h"
#include "sync/protocol/JsonTextWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tidewell::sync {

namespace {

constexpr std::string_view integer_key = "$integer";
constexpr std::string_view float_key = "$float";
constexpr std::string_view bytes_key = "$bytes";
constexpr std::string_view set_key = "$set";
constexpr std::string_view map_key = "$map";

// The bit pattern of -0.0: only the sign bit set.
constexpr std::uint64_t negative_zero_bits = std::uint64_t{1} << 63;

std::unexpected<ProtocolError> too_deep_error() {
    return protocol_error(
        fmt::format("Value is nested more than {} arrays and objects deep", Value::max_nesting_depth));
}

// NaN, the infinities and negative zero, which JSON numbers cannot carry.
bool needs_float_tag(double number) {
    // Compares bits because -0.0 == 0.0 is true under ==.
    return !std::isfinite(number) || std::bit_cast<std::uint64_t>(number) == negative_zero_bits;
}

// The shortest digits that read back to `number`, laid out without an
// exponent: 1.5, 2, 1000000000000000000000, 0.000001.
std::string plain_decimal_text(double number) {
    char buffer[32];
    // Scientific form has one digit before the point, so the exponent alone says where the point
    // goes. For example, "1.5e+00" gives digits "15" and exponent 0, so one integer digit and
    // "1.5".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));  // "-1.5e+00"

    std::string text;
    if (scientific.front() == '-') {
        text += '-';
        scientific.remove_prefix(1);
    }
    const std::size_t exponent_mark = scientific.find('e');
    std::string digits;
    std::ranges::copy_if(scientific.substr(0, exponent_mark), std::back_inserter(digits),
                         [](char character) { return character != '.'; });
    std::string_view exponent_text = scientific.substr(exponent_mark + 1);
    const bool negative_exponent = exponent_text.front() == '-';
    exponent_text.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    if (negative_exponent) exponent = -exponent;

    // The first digit stands for 10^exponent, so the point follows `exponent + 1` digits.
    const int integer_digits = exponent + 1;
    // 1e-06 has integer_digits -5, giving "0.", five zeros and "1", which is 0.000001. 1e+21 has
    // one digit but 22 integer digits, so 21 zeros are padded.
    if (integer_digits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-integer_digits), '0');
        text += digits;
    } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
        text += digits;
        text.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(integer_digits));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(integer_digits));
    }
    return text;
}

Json tagged(std::string_view key, std::string text) {
    Json json = Json::object();
    json[key] = std::move(text);
    return json;
}

// Keys of a Value's object are already unique and sorted, so they are appended
// straight to the JSON object's entries: its own insertion looks each key up first.
template <typename Convert>
Json json_object(const Value::Object& entries, Convert convert) {
    Json json = Json::object();
    // Reaches the vector beneath the object type through its Container base, so the reserve makes
    // one allocation for all entries.
    auto& target = static_cast<Json::object_t::Container&>(json.get_ref<Json::object_t&>());
    target.reserve(entries.size());
    for (const auto& [key, value] : entries) target.emplace_back(key, convert(value));
    return json;
}

template <typename Convert>
Json json_array(const Value::Array& elements, Convert convert) {
    Json json = Json::array();
    auto& target = json.get_ref<Json::array_t&>();
    target.reserve(elements.size());
    for (const Value& element : elements) target.push_back(convert(element));
    return json;
}

// Whether `json` nests more than `limit` arrays and objects; looks no deeper than that.
bool nests_deeper_than(const Json& json, std::size_t limit) {
    // Scalars add no depth, and at limit 0 any array or object counts as too deep, even an empty
    // one. For example, [[1]] with limit 1 recurses into [1] with limit 0, which is structured, so
    // the result is true.
    if (!json.is_structured()) return false;
    if (limit == 0) return true;
    return std::ranges::any_of(json, [limit](const Json& element) { return nests_deeper_than(element, limit - 1); });
}

ProtocolResult<std::uint64_t> read_tagged_bits(const Json& payload, std::string_view wrong_length_message) {
    const auto text = read_string(payload);
    if (!text) return std::unexpected(text.error());
    return string_to_u64(*text, wrong_length_message);
}

ProtocolResult<Value> read_float_tag(const Json& payload) {
    const auto bits = read_tagged_bits(payload, "Float64 must be exactly eight bytes");
    if (!bits) return std::unexpected(bits.error());
    const double number = std::bit_cast<double>(*bits);
    // Both zeros pass this test, since -0.0 also equals 0.0. Any other finite number, such as 1.5,
    // must arrive as a plain JSON number and is refused under the tag.
    if (number != 0.0 && !needs_float_tag(number)) {
        return protocol_error(fmt::format("Float64 {} should be encoded as a number", plain_decimal_text(number)));
    }
    return Value::float64(number);
}

ProtocolResult<Value> read_bytes_tag(const Json& payload) {
    const auto text = read_string(payload);
    if (!text) return std::unexpected(text.error());
    auto bytes = platform::decodeBase64(*text);
    if (!bytes) return protocol_error(bytes.error().description());
    return Value::bytes(std::move(*bytes));
}

// The payload is echoed as text, which is written recursively, so only within the depth left.
std::unexpected<ProtocolError> unsupported_collection_error(std::string_view kind, const Json& payload,
                                                            std::size_t depth_left) {
    if (nests_deeper_than(payload, depth_left)) return too_deep_error();
    return protocol_error(fmt::format("Received a {} which is no longer supported as a Convex type, with values: {}",
                                      kind, payload.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// Frees a container as soon as its elements are converted, while its memory
// is still warm for the values that come next; emptied bottom-up, the tree
// also costs the library no walk of its own when it goes.
template <typename Container>
void release_converted(Container& container) {
    // Swapping with an empty container frees its storage, which clear would keep.
    Container().swap(container);
}

// `enclosing` counts the arrays and objects around `json`; nothing deeper than
// the limit is entered, which bounds this recursion.
ProtocolResult<Value> read(Json& json, std::size_t enclosing) {
    switch (json.type()) {
        case Json::value_t::null:
            return Value();
        case Json::value_t::boolean:
            return Value::boolean(json.get<bool>());
        case Json::value_t::number_unsigned:
            // Every JSON number becomes a Float64, and integers above 2^53 may round; only the
            // "$integer" tag yields an Int64.
            return Value::float64(static_cast<double>(json.get<std::uint64_t>()));
        case Json::value_t::number_integer:
            return Value::float64(static_cast<double>(json.get<std::int64_t>()));
        case Json::value_t::number_float:
            return Value::float64(json.get<double>());
        case Json::value_t::string:
            // Moves the string out of the JSON instead of copying it.
            return Value::from(std::move(json.get_ref<std::string&>()));
        case Json::value_t::array: {
            // An array inside max_nesting_depth others is refused. With a limit of 2, for example,
            // [[]] passes while [[[]]] fails at enclosing 2.
            if (enclosing >= Value::max_nesting_depth) return too_deep_error();
            auto& items = json.get_ref<Json::array_t&>();
            Value::Array elements;
            elements.reserve(items.size());
            for (Json& element : items) {
                auto value = read(element, enclosing + 1);
                // An error from any element ends the read, leaving the JSON partly emptied.
                if (!value) return value;
                elements.push_back(std::move(*value));
            }
            release_converted(items);
            return Value::array(std::move(elements));
        }
        case Json::value_t::object: {
            // Only a one-key object can be a tag. A "$integer" key beside any other key is read as
            // an ordinary field, as are single keys that are not tags.
            if (json.size() == 1) {
                const auto& [key, payload] = *json.get_ref<Json::object_t&>().begin();
                if (key == integer_key) {
                    const auto bits = read_tagged_bits(payload, "Int64 must be exactly eight bytes");
                    if (!bits) return std::unexpected(bits.error());
                    return Value::int64(std::bit_cast<std::int64_t>(*bits));
                }
                if (key == float_key) return read_float_tag(payload);
                if (key == bytes_key) return read_bytes_tag(payload);
                // The parent checks enclosing against the limit before recursing, so enclosing
                // never exceeds it here and the subtraction cannot wrap.
                const std::size_t depth_left = Value::max_nesting_depth - enclosing;
                if (key == set_key) return unsupported_collection_error("Set", payload, depth_left);
                if (key == map_key) return unsupported_collection_error("Map", payload, depth_left);
            }
            // Tags hold scalars, so they are decoded even at the depth limit; only a real object
            // needs room.
            if (enclosing >= Value::max_nesting_depth) return too_deep_error();
            auto& items = json.get_ref<Json::object_t&>();
            Value::Object entries;
            for (auto& [key, item] : items) {
                auto value = read(item, enclosing + 1);
                if (!value) return value;
                // Keys mostly come sorted, as every writer of values sorts them.
                entries.try_emplace(entries.end(), key, std::move(*value));
            }
            release_converted(items);
            return Value::object(std::move(entries));
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    // Binary and discarded values are refused with a type error.
    return std::unexpected(invalid_type_error(json, "a JSON value"));
}

void write_tagged(JsonTextWriter& out, std::string_view key, const std::string& text) {
    out.raw("{\"");
    out.raw(key);
    out.raw("\":\"");
    out.raw(text);  // base64, which needs no escaping
    out.raw("\"}");
}

// The length of the value's text, or a little more: a float may take fewer
// characters, and a string with characters to escape more. Writing into that
// much room spares copying the text over as it grows.
std::size_t text_size(const Value& value) {
    // Null and booleans count 5, the length of "false". An Int64 always fills the tagged width,
    // and a Float64 takes the larger of that and the longest plain number, since it may be tagged.
    constexpr std::size_t tagged_counter_size = 27;  // {"$integer":"AAAAAAAAAAA="}
    constexpr std::size_t longest_float = 24;        // -2.2250738585072014e-308
    switch (value.kind()) {
        case Value::Kind::Null:
        case Value::Kind::Boolean:
            return 5;
        case Value::Kind::Int64:
            return tagged_counter_size;
        case Value::Kind::Float64:
            return std::max(tagged_counter_size, longest_float);
        case Value::Kind::String:
            return std::get<std::string>(value.variant()).size() + 2;
        case Value::Kind::Bytes:
            // Base64 of n bytes takes (n + 2) / 3 * 4 characters, and {"$bytes":""} adds 13; five
            // bytes give 8 + 13 = 21.
            return (std::get<Value::Bytes>(value.variant()).size() + 2) / 3 * 4 + 13;
        case Value::Kind::Array: {
            std::size_t size = 2;
            // Counts one comma per element, one more than is written.
            for (const Value& element : std::get<Value::Array>(value.variant())) size += text_size(element) + 1;
            return size;
        }
        case Value::Kind::Object: {
            std::size_t size = 2;
            for (const auto& [key, element] : std::get<Value::Object>(value.variant())) {
                // Each entry counts its key's two quotes, the colon and a comma.
                size += key.size() + 4 + text_size(element);
            }
            return size;
        }
    }
    return 0;
}

// Depth is bounded by max_nesting_depth, and with it this recursion.
ProtocolResult<void> write(JsonTextWriter& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            out.null();
            return {};
        case Value::Kind::Int64:
            write_tagged(out, integer_key,
                         u64_to_string(std::bit_cast<std::uint64_t>(std::get<std::int64_t>(value.variant()))));
            return {};
        case Value::Kind::Float64: {
            const double number = std::get<double>(value.variant());
            if (needs_float_tag(number)) {
                write_tagged(out, float_key, u64_to_string(std::bit_cast<std::uint64_t>(number)));
            } else {
                out.number(number);
            }
            return {};
        }
        case Value::Kind::Boolean:
            out.boolean(std::get<bool>(value.variant()));
            return {};
        case Value::Kind::String:
            // out.string returns a result; its error is passed up, and the writing stops midway.
            return out.string(std::get<std::string>(value.variant()));
        case Value::Kind::Bytes:
            write_tagged(out, bytes_key, platform::encodeBase64(std::get<Value::Bytes>(value.variant())));
            return {};
        case Value::Kind::Array: {
            out.raw('[');
            bool first = true;
            for (const Value& element : std::get<Value::Array>(value.variant())) {
                // std::exchange returns the old flag, so a comma goes before every element but the
                // first.
                if (!std::exchange(first, false)) out.raw(',');
                if (auto written = write(out, element); !written) return written;
            }
            out.raw(']');
            return {};
        }
        case Value::Kind::Object: {
            out.raw('{');
            bool first = true;
            for (const auto& [key, element] : std::get<Value::Object>(value.variant())) {
                if (!std::exchange(first, false)) out.raw(',');
                if (auto written = out.string(key); !written) return written;
                out.raw(':');
                if (auto written = write(out, element); !written) return written;
            }
            out.raw('}');
            return {};
        }
    }
    return {};
}

// IEEE 754 totalOrder as a signed integer: negative floats count down from -0.
std::int64_t total_order_key(double number) {
    const auto bits = std::bit_cast<std::int64_t>(number);
    // Negative doubles are negative as integers, but their magnitude bits grow away from zero. XOR
    // with the int64 maximum flips those bits, so larger magnitudes give smaller keys. -0.0 maps
    // to -1, below +0.0 at 0, and a NaN with the sign bit set sorts below negative infinity.
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

}  // namespace

// Scalars have depth 0; only arrays and objects add a level.
Value Value::from(std::string text) {
    return Value(std::move(text), 0);
}

Value Value::int64(std::int64_t number) {
    return Value(number, 0);
}

Value Value::float64(double number) {
    return Value(number, 0);
}

Value Value::boolean(bool flag) {
    return Value(flag, 0);
}

Value Value::bytes(Bytes bytes) {
    return Value(std::move(bytes), 0);
}

ProtocolResult<Value> Value::array(Array elements) {
    std::size_t deepest = 0;
    for (const Value& element : elements) deepest = std::max(deepest, element.depth_);
    // With a limit of 2, for example, an element of depth 2 would make this array depth 3 and is
    // refused; an empty array gets depth 1.
    if (deepest >= max_nesting_depth) return too_deep_error();
    return Value(std::move(elements), deepest + 1);
}

ProtocolResult<Value> Value::object(Object entries) {
    std::size_t deepest = 0;
    for (const auto& [key, value] : entries) deepest = std::max(deepest, value.depth_);
    if (deepest >= max_nesting_depth) return too_deep_error();
    return Value(std::move(entries), deepest + 1);
}

// Takes the JSON by value, so read can move strings out and free containers without touching the
// caller's tree.
ProtocolResult<Value> Value::from_json(Json json) {
    return read(json, 0);
}

Json Value::to_json() const {
    switch (kind()) {
        case Kind::Null:
            return nullptr;
        case Kind::Int64:
            // The bits are reinterpreted as unsigned so that u64_to_string also covers negative
            // integers.
            return tagged(integer_key, u64_to_string(std::bit_cast<std::uint64_t>(std::get<std::int64_t>(variant_))));
        case Kind::Float64: {
            const double number = std::get<double>(variant_);
            if (needs_float_tag(number)) return tagged(float_key, u64_to_string(std::bit_cast<std::uint64_t>(number)));
            return number;
        }
        case Kind::Boolean:
            return std::get<bool>(variant_);
        case Kind::String:
            return std::get<std::string>(variant_);
        case Kind::Bytes:
            return tagged(bytes_key, platform::encodeBase64(std::get<Bytes>(variant_)));
        case Kind::Array:
            // Each element converts recursively, and depth_ bounds how deep this goes.
            return json_array(std::get<Array>(variant_), [](const Value& value) { return value.to_json(); });
        case Kind::Object:
            return json_object(std::get<Object>(variant_), [](const Value& value) { return value.to_json(); });
    }
    return nullptr;
}

ProtocolResult<std::string> Value::to_text() const {
    std::string text;
    text.reserve(text_size(*this));
    JsonTextWriter writer(text);
    if (auto written = write(writer, *this); !written) return std::unexpected(std::move(written.error()));
    return text;
}

// Int64 becomes decimal text, and non-finite floats become "NaN", "Infinity" or "-Infinity". Bytes
// become bare base64 text. -0.0 stays a plain number, and null, booleans and strings come out as
// in to_json.
Json Value::export_json() const {
    switch (kind()) {
        case Kind::Int64:
            return std::to_string(std::get<std::int64_t>(variant_));
        case Kind::Float64: {
            const double number = std::get<double>(variant_);
            if (std::isnan(number)) return "NaN";
            if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
            return number;
        }
        case Kind::Bytes:
            return platform::encodeBase64(std::get<Bytes>(variant_));
        case Kind::Array:
            return json_array(std::get<Array>(variant_), [](const Value& value) { return value.export_json(); });
        case Kind::Object:
            return json_object(std::get<Object>(variant_), [](const Value& value) { return value.export_json(); });
        case Kind::Null:
        case Kind::Boolean:
        case Kind::String:
            break;
    }
    return to_json();
}

std::strong_ordering Value::cmp(const Value& other) const {
    // Values of different kinds order by the index of their alternative in the variant, so an
    // Int64 and a Float64 never compare equal, whatever their numbers.
    if (const auto order = variant_.index() <=> other.variant_.index(); order != 0) return order;
    const auto by_cmp = [](const Value& a, const Value& b) { return a.cmp(b); };
    switch (kind()) {
        case Kind::Null:
            return std::strong_ordering::equal;
        case Kind::Int64:
            return std::get<std::int64_t>(variant_) <=> std::get<std::int64_t>(other.variant_);
        case Kind::Float64:
            // Comparing total-order keys makes a NaN equal to a NaN with the same bits and puts
            // -0.0 below +0.0, so the ordering stays strong.
            return total_order_key(std::get<double>(variant_)) <=> total_order_key(std::get<double>(other.variant_));
        case Kind::Boolean:
            return std::get<bool>(variant_) <=> std::get<bool>(other.variant_);
        case Kind::String:
            return std::get<std::string>(variant_) <=> std::get<std::string>(other.variant_);
        case Kind::Bytes:
            return std::get<Bytes>(variant_) <=> std::get<Bytes>(other.variant_);
        case Kind::Array: {
            const auto& mine = std::get<Array>(variant_);
            const auto& theirs = std::get<Array>(other.variant_);
            return std::lexicographical_compare_three_way(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                                                          by_cmp);
        }
        case Kind::Object: {
            const auto& mine = std::get<Object>(variant_);
            const auto& theirs = std::get<Object>(other.variant_);
            return std::lexicographical_compare_three_way(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                                                          [&](const auto& a, const auto& b) {
                                                              // Entries compare key first, then value; an object
                                                              // whose entries are a prefix of another's sorts
                                                              // first.
                                                              if (const auto order = a.first <=> b.first; order != 0)
                                                                  return order;
                                                              return by_cmp(a.second, b.second);
                                                          });
        }
    }
    return std::strong_ordering::equal;
}

}  // namespace tidewell::sync
