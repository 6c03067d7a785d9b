#pragma once

#include "platform/appkit/ProcessTable.h"

#include <optional>

namespace tidewell::platform {

// The process table of /proc (or of a tree laid out like it).
class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(std::filesystem::path procFolder = "/proc") : procFolder_(std::move(procFolder)) {}

    std::vector<RunningProcess> processes() const override;
    bool isRunning(const RunningProcess& process) const override;
    bool terminate(const RunningProcess& process) override;

    uid_t currentUser() const override;
    pid_t currentProcess() const override;

private:
    // Nothing when the process has gone or cannot be read.
    std::optional<RunningProcess> read(pid_t pid) const;
    std::optional<std::uint64_t> startTime(pid_t pid) const;
    std::string controlGroup(pid_t pid) const;

    const std::filesystem::path procFolder_;
};

}  // namespace tidewell::platform
