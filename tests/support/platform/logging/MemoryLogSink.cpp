/*
 * Collects log entries under a mutex, so writers and test readers on different threads don't race.
 * Readers get copies, so later writes leave what they hold unchanged.
 */
#include "support/platform/logging/MemoryLogSink.h"

namespace tidewell::platform {

void MemoryLogSink::write(const LogEntry& entry) {
    std::lock_guard lock{mutex_};
    entries_.push_back(entry);
}

std::vector<LogEntry> MemoryLogSink::entries() const {
    std::lock_guard lock{mutex_};
    return entries_;
}

std::vector<std::string> MemoryLogSink::messages() const {
    std::lock_guard lock{mutex_};
    std::vector<std::string> messages;
    messages.reserve(entries_.size());
    for (const auto& entry : entries_) messages.push_back(entry.message);
    return messages;
}

}  // namespace tidewell::platform
