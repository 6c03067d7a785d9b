#pragma once

#include <string_view>

namespace tidewell::platform {

// The unified log's levels, least to most severe.
enum class LogLevel { debug, info, notice, error, fault };

std::string_view logLevelName(LogLevel level);

}  // namespace tidewell::platform
