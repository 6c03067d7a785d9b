/*
 * Adds one shared sink to the sync core's log sinks and raises both of its loggers to trace for
 * the object's lifetime. Each record becomes a ConvexLogLine under a mutex, and a condition
 * variable wakes waiters, so a test can block until another thread has logged enough lines.
 * `lines` returns a copy taken under the same lock.
 */
#pragma once

#include "sync/client/convex_log.h"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell::testing {

// One captured record: the logger's name, its level and its message payload without any pattern,
// with defaulted equality so tests can compare whole vectors.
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
    // Levels go to off rather than back to what they were, so both loggers end silent after any
    // capture.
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

    // Waits for a line that starts with `prefix`, written by another thread;
    // false when none comes within `patience`.
    bool wait_for_line_starting_with(const std::string& prefix,
                                     std::chrono::seconds patience = std::chrono::seconds(20)) const {
        return wait_for_lines_starting_with(prefix, 1, patience);
    }

    // Waits for `count` such lines.
    bool wait_for_lines_starting_with(const std::string& prefix, std::size_t count,
                                      std::chrono::seconds patience = std::chrono::seconds(20)) const {
        std::unique_lock lock(sink_->lines_mutex);
        // The predicate recounts every line at each wake-up, so lines logged before the wait began
        // count too; a count of 0 holds at once.
        return sink_->line_added.wait_for(lock, patience, [&] {
            return static_cast<std::size_t>(std::ranges::count_if(
                       sink_->lines, [&](const auto& line) { return line.message.starts_with(prefix); })) >= count;
        });
    }

private:
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        void sink_it_(const spdlog::details::log_msg& message) override {
            std::lock_guard lock(lines_mutex);
            lines.push_back({std::string(message.logger_name.begin(), message.logger_name.end()), message.level,
                             std::string(message.payload.begin(), message.payload.end())});
            // Notified under `lines_mutex`, the lock that `lines` and the waiters share, not the
            // base sink's own.
            line_added.notify_all();
        }
        void flush_() override {}

        mutable std::mutex lines_mutex;
        mutable std::condition_variable line_added;
        std::vector<ConvexLogLine> lines;
    };

    // Shared, since the sink list holds it as well.
    std::shared_ptr<Sink> sink_;
};

}  // namespace tidewell::testing
