/*
 * Writes log entries to standard error through one spdlog logger that the whole process shares.
 */
#include "platform/logging/SpdlogLogSink.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace tidewell::platform {
namespace {

spdlog::level::level_enum spdlogLevel(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return spdlog::level::debug;
        case LogLevel::info:
        // Notice shares spdlog's info level; the level name written in each line still tells the
        // two apart.
        case LogLevel::notice:
            return spdlog::level::info;
        case LogLevel::error:
            return spdlog::level::err;
        case LogLevel::fault:
            return spdlog::level::critical;
    }
    return spdlog::level::info;
}

}  // namespace

std::shared_ptr<SpdlogLogSink> SpdlogLogSink::shared() {
    // Built with new because the constructor is private. The function-local static is created
    // once, even when the first calls are concurrent.
    static const std::shared_ptr<SpdlogLogSink> sink{new SpdlogLogSink};
    return sink;
}

SpdlogLogSink::SpdlogLogSink()
    : logger_(std::make_shared<spdlog::logger>("tidewell", std::make_shared<spdlog::sinks::stderr_sink_mt>())) {
    // spdlog has no notice level, so the line carries our own level name.
    logger_->set_pattern("%Y-%m-%d %H:%M:%S.%e tidewell[%P:%t] %v");
    // Debug entries fall below this threshold and are dropped.
    logger_->set_level(spdlog::level::info);
}

void SpdlogLogSink::write(const LogEntry& entry) {
    logger_->log(spdlogLevel(entry.level), "{} [{}:{}] {}", logLevelName(entry.level), entry.subsystem, entry.category,
                 entry.message);
}

}  // namespace tidewell::platform
