#pragma once

#include "platform/logging/LogSink.h"

#include <memory>

namespace spdlog {
class logger;
}

namespace tidewell::platform {

// The process's log on Linux: one line per entry on standard error, which the
// desktop session hands to the journal.
class SpdlogLogSink final : public LogSink {
public:
    static std::shared_ptr<SpdlogLogSink> shared();

    void write(const LogEntry& entry) override;

private:
    SpdlogLogSink();

    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace tidewell::platform
