#pragma once

#include "platform/logging/LogSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace tidewell::platform {

// Keeps every entry so tests can read what reached the log.
class MemoryLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

}  // namespace tidewell::platform
