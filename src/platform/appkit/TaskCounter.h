#pragma once

#include "platform/appkit/ProcFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// Tells, from the kernel's count of tasks and the last id it gave, what
// started and ended since the previous look, so that the process table can
// skip or narrow its listing. "loadavg" shows both after its slash
// ("0.12 0.08 0.03 2/345 6789"): a task that ends lowers the count, one that
// starts raises it and takes the next id. The count is the whole machine's
// while the id is the reader's pid namespace's, and every task has an id in
// the machine's first namespace only: so the two agree only there, and a
// tree read from any other namespace (or one that is not this process's own)
// is listed in full at every look.
class TaskCounter final {
public:
    struct Reading {
        std::uint64_t count = 0;
        pid_t last = 0;
        bool operator==(const Reading&) const = default;
    };
    enum class Change {
        // No task started or ended.
        none,
        // Tasks started or ended under the ids given since the previous look
        // (`firstNewId` to `lastNewId`); `endedGiven` tells how many ended.
        followable,
        // Anything may have changed: the count cannot be read or trusted, ids
        // were given from the lowest again, or too many to look up one by one.
        unknown,
    };

    explicit TaskCounter(const ProcFolder& folder);
    ~TaskCounter();
    TaskCounter(const TaskCounter&) = delete;
    TaskCounter& operator=(const TaskCounter&) = delete;

    // More ids given between two looks than this are not looked up one by one.
    static constexpr pid_t probedIdLimit = 256;

    // Reads the count again; what changed since the previous look.
    Change look();
    pid_t firstNewId() const { return previous_ ? previous_->last + 1 : 0; }
    pid_t lastNewId() const { return current_ ? current_->last : -1; }
    // How many of the tasks counted at the previous look ended, given that
    // `started` started under the new ids; nothing when the count shows more
    // tasks than that.
    std::optional<std::uint64_t> endedGiven(std::uint64_t started) const;

    static std::optional<Reading> parse(std::string_view loadavg);

private:
    static bool isMachinesFirstNamespace(const ProcFolder& folder);

    // The tree's "loadavg", held open; -1 when its count is not trusted.
    int file_ = -1;
    std::string text_;
    std::optional<Reading> previous_;
    std::optional<Reading> current_;
};

}  // namespace tidewell::platform
