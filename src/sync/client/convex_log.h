#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>

#include <string_view>

namespace tidewell::sync {

inline constexpr std::string_view convex_log_target = "convex";
inline constexpr std::string_view function_log_target = "convex_logs";

// The sync core's own log lines.
spdlog::logger& convex_log();

// The log lines that backend functions return with their results, unchanged.
spdlog::logger& function_log();

// Where both logs write. Empty, and both loggers off, until the process
// installs its logging: nothing is formatted before then.
spdlog::sinks::dist_sink_mt& convex_log_sinks();

}  // namespace tidewell::sync
