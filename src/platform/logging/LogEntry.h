#pragma once

#include "platform/logging/LogLevel.h"

#include <string>

namespace tidewell::platform {

// One line as it reaches the log: private arguments are already redacted.
struct LogEntry {
    LogLevel level = LogLevel::debug;
    std::string subsystem;
    std::string category;
    std::string message;

    bool operator==(const LogEntry&) const = default;
};

}  // namespace tidewell::platform
