#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// ISO 8601 internet date-time with whole seconds: "2025-03-01T09:30:00Z".
// Written in UTC; read with "Z" or a "+hh:mm"/"-hh:mm" offset. Fractional
// seconds, a missing zone and impossible dates are refused.
std::string iso8601DateText(std::chrono::sys_seconds instant);
std::optional<std::chrono::sys_seconds> instantFromIso8601DateText(std::string_view text);

}  // namespace tidewell::platform
