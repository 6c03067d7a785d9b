/*
 * Out-of-line parts of Logger: construction, the default spdlog sink, and the write that turns a
 * formatted message into a LogEntry.
 */
#include "platform/logging/Logger.h"

#include "platform/logging/SpdlogLogSink.h"

namespace tidewell::platform {

Logger::Logger(std::string subsystem, std::string category, std::shared_ptr<LogSink> sink)
    : subsystem_(std::move(subsystem)),
      category_(std::move(category)),
      sink_(std::move(sink)) {}

std::shared_ptr<LogSink> Logger::defaultSink() {
    return SpdlogLogSink::shared();
}

void Logger::write(LogLevel level, std::string message) const {
    // Copies subsystem and category into each entry and moves the message.
    sink_->write(LogEntry{level, subsystem_, category_, std::move(message)});
}

}  // namespace tidewell::platform
