#include "sync/client/convex_log.h"

#include <memory>
#include <string>

namespace tidewell::sync {

namespace {

// The loggers and their sinks are never destroyed: a client torn down while
// the process exits still logs after static destruction has begun.
std::shared_ptr<spdlog::sinks::dist_sink_mt> shared_sinks() {
    static const auto* const sinks =
        new std::shared_ptr<spdlog::sinks::dist_sink_mt>(std::make_shared<spdlog::sinks::dist_sink_mt>());
    return *sinks;
}

spdlog::logger& make_logger(std::string_view target) {
    auto* const logger = new spdlog::logger(std::string(target), shared_sinks());
    logger->set_level(spdlog::level::off);
    return *logger;
}

}  // namespace

spdlog::logger& convex_log() {
    static spdlog::logger& logger = make_logger(convex_log_target);
    return logger;
}

spdlog::logger& function_log() {
    static spdlog::logger& logger = make_logger(function_log_target);
    return logger;
}

spdlog::sinks::dist_sink_mt& convex_log_sinks() {
    return *shared_sinks();
}

}  // namespace tidewell::sync
