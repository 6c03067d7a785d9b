#include "sync/client/mobile/convex_logging.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <stdexcept>

namespace tidewell::sync {
namespace {

constexpr const char* core_logger_name = "convex";

void install_core_log() {
    if (spdlog::get(core_logger_name)) throw std::runtime_error("Unable to install global subscriber");
    auto logger = spdlog::stdout_logger_mt(core_logger_name);
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(logger);
    logger->info("Convex core logging initialized");
}

}  // namespace

void init_convex_logging() {
    static std::once_flag once;
    std::call_once(once, install_core_log);
}

}  // namespace tidewell::sync
