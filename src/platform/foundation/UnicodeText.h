#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform {

// Text without the white space and line breaks at both ends (Unicode
// separators, tab, line feed to carriage return, next line).
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// Unicode lower-casing, independent of the user's locale.
std::string lowercased(std::string_view text);

} // namespace tidewell::platform
