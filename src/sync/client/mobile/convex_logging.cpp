/*
 * Installs the core's process-wide log output once. install_core_log adds a standard-output sink
 * to the sink set that both loggers share, then turns both loggers on at info level.
 * init_convex_logging runs it under a once flag and passes on a failure of that one run.
 */
#include "sync/client/mobile/convex_logging.h"

#include "sync/client/convex_log.h"

#include <spdlog/sinks/stdout_sinks.h>

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tidewell::sync {
namespace {

void install_core_log() {
    auto& sinks = convex_log_sinks();
    // A non-empty sink set means logging is already installed; the throw comes before any change,
    // so the existing sinks and levels stay as they were.
    if (!sinks.sinks().empty()) throw std::runtime_error("Unable to install global subscriber");
    sinks.add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    convex_log().set_level(spdlog::level::info);
    function_log().set_level(spdlog::level::info);
    convex_log().info("Convex core logging initialized");
}

}  // namespace

void init_convex_logging() {
    static std::once_flag once;
    // The body runs once even when it fails; only the call that ran it reports.
    std::exception_ptr failure;
    std::call_once(once, [&failure] {
        try {
            install_core_log();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tidewell::sync
