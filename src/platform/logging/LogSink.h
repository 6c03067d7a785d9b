#pragma once

#include "platform/logging/LogEntry.h"

namespace tidewell::platform {

// Where log entries go. Implementations accept entries from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

}  // namespace tidewell::platform
