#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tidewell::platform {

// Text that the JSON writer refuses to write (a string that is not UTF-8).
class JsonWritingError final : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The platform's JSON writer for single values, in its default settings:
// compact, every "/" escaped as "\/", non-ASCII characters left as they are.

// A quoted JSON string; throws JsonWritingError when `text` is not UTF-8.
std::string jsonStringText(std::string_view text);

// A finite number in its shortest round-trip digits: whole values without a
// fraction or an exponent (25.0 as "25", 1e20 as "100000000000000000000"), and
// -0.0 as "-0". A float keeps its own precision (0.1f as "0.1"). Throws
// JsonWritingError for infinities and NaN, which JSON cannot carry.
std::string jsonNumberText(double number);
std::string jsonNumberText(float number);

}  // namespace tidewell::platform
