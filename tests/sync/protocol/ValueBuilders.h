#pragma once

#include "sync/protocol/Value.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace tidewell::sync::test {

inline Value float_bits(std::uint64_t bits) {
    return Value::float64(std::bit_cast<double>(bits));
}

inline Value array_of(std::initializer_list<Value> elements) {
    return Value::array(elements).value();
}

inline Value object_of(std::initializer_list<std::pair<const std::string, Value>> entries) {
    return Value::object(entries).value();
}

}  // namespace tidewell::sync::test
