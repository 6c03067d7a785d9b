#pragma once

#include <chrono>
#include <string>

namespace tidewell::sync {

// A delay as the logs show it, with its unit: "87.219ms", "1.600s".
std::string duration_text(std::chrono::nanoseconds duration);

}  // namespace tidewell::sync
