/*
 * Helpers that build test values from literals. Each wraps a fallible factory for Value, UdfPath
 * or Timestamp and calls value() on the result, so a test can write expected data inline.
 * float_bits turns an exact 64-bit pattern into a float Value, which lets tests state negative
 * zero, NaN signs and NaN payloads that ordinary literals cannot express.
 */
#pragma once

#include "sync/protocol/Timestamp.h"
#include "sync/protocol/UdfPath.h"
#include "sync/protocol/Value.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace tidewell::sync::test {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

inline Value float_bits(std::uint64_t bits) {
    return Value::float64(std::bit_cast<double>(bits));
}

inline Value array_of(std::initializer_list<Value> elements) {
    return Value::array(elements).value();
}

inline UdfPath path(std::string_view text) {
    return UdfPath::from_str(text).value();
}

inline Timestamp timestamp(std::uint64_t nanos) {
    return Timestamp::try_from(nanos).value();
}

inline Value object_of(std::initializer_list<std::pair<const std::string, Value>> entries) {
    return Value::object(entries).value();
}

}  // namespace tidewell::sync::test
