#pragma once

#include "sync/protocol/Json.h"
#include "sync/protocol/ProtocolError.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tidewell::sync {

// The data a backend function takes and returns. On the wire it is JSON in
// which 64-bit integers, byte strings and floats that JSON numbers cannot carry
// travel inside one-key objects ("$integer", "$bytes", "$float").
//
// Values nest at most max_nesting_depth arrays and objects deep: every way of
// building a deeper one fails, so the conversions and the ordering, which
// recurse, never run out of stack on hostile input.
class Value final {
public:
    static constexpr std::size_t max_nesting_depth = 64;

    using Null = std::nullptr_t;
    using Bytes = std::vector<std::uint8_t>;
    using Array = std::vector<Value>;
    // Keys are unique and ordered by their UTF-8 bytes (std::string compares as unsigned char).
    using Object = std::map<std::string, Value>;

    // In this order, which is also the order of values of different kinds.
    using Variant = std::variant<Null, std::int64_t, double, bool, std::string, Bytes, Array, Object>;
    enum class Kind { Null, Int64, Float64, Boolean, String, Bytes, Array, Object };

    Value() = default;  // Null

    static Value from(std::string text);  // String
    static Value int64(std::int64_t number);
    static Value float64(double number);
    static Value boolean(bool flag);
    static Value bytes(Bytes bytes);
    // These fail when the result would nest deeper than max_nesting_depth.
    static ProtocolResult<Value> array(Array elements);
    static ProtocolResult<Value> object(Object entries);

    // Reads the wire form. Every JSON number becomes a Float64; "$set" and
    // "$map" objects are refused.
    static ProtocolResult<Value> from_json(Json json);
    Json to_json() const;
    // The wire form's compact text, written without a tree in between; a
    // string that is not UTF-8 is refused.
    ProtocolResult<std::string> to_text() const;
    // A plain form for display: integers as decimal text, non-finite floats as
    // "NaN", "Infinity", "-Infinity", bytes as base64 text.
    Json export_json() const;

    Kind kind() const { return static_cast<Kind>(variant_.index()); }
    const Variant& variant() const { return variant_; }

    // A total order: by kind first (an Int64 and a Float64 never compare as
    // numbers), floats by the IEEE 754 total order on their bits.
    std::strong_ordering cmp(const Value& other) const;
    friend std::strong_ordering operator<=>(const Value& a, const Value& b) { return a.cmp(b); }
    friend bool operator==(const Value& a, const Value& b) { return a.cmp(b) == 0; }

private:
    Value(Variant variant, std::size_t depth) : variant_(std::move(variant)), depth_(depth) {}

    Variant variant_;
    std::size_t depth_ = 0;  // arrays and objects nested in this value, itself included
};

}  // namespace tidewell::sync
