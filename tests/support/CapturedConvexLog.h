#pragma once

#include "sync/client/convex_log.h"

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell::testing {

struct ConvexLogLine {
    std::string target;
    spdlog::level::level_enum level = spdlog::level::trace;
    std::string message;

    friend bool operator==(const ConvexLogLine&, const ConvexLogLine&) = default;
};

// Collects every line of the sync core's logs, at every level, while alive.
class CapturedConvexLog final {
public:
    CapturedConvexLog() : sink_(std::make_shared<Sink>()) {
        sync::convex_log_sinks().add_sink(sink_);
        sync::convex_log().set_level(spdlog::level::trace);
        sync::function_log().set_level(spdlog::level::trace);
    }
    ~CapturedConvexLog() {
        sync::convex_log().set_level(spdlog::level::off);
        sync::function_log().set_level(spdlog::level::off);
        sync::convex_log_sinks().remove_sink(sink_);
    }
    CapturedConvexLog(const CapturedConvexLog&) = delete;
    CapturedConvexLog& operator=(const CapturedConvexLog&) = delete;

    std::vector<ConvexLogLine> lines() const {
        std::lock_guard lock(sink_->lines_mutex);
        return sink_->lines;
    }

private:
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        void sink_it_(const spdlog::details::log_msg& message) override {
            std::lock_guard lock(lines_mutex);
            lines.push_back({std::string(message.logger_name.begin(), message.logger_name.end()), message.level,
                             std::string(message.payload.begin(), message.payload.end())});
        }
        void flush_() override {}

        mutable std::mutex lines_mutex;
        std::vector<ConvexLogLine> lines;
    };

    std::shared_ptr<Sink> sink_;
};

}  // namespace tidewell::testing
