#pragma once

#include "platform/appkit/ProcessTable.h"

#include <optional>

namespace tidewell::platform {

// The process table of /proc.
class LinuxProcessTable final : public ProcessTable {
public:
    std::vector<RunningProcess> processes() const override;
    bool isRunning(const RunningProcess& process) const override;
    bool terminate(const RunningProcess& process) override;

    uid_t currentUser() const override;
    pid_t currentProcess() const override;

private:
    // Nothing when the process has gone or cannot be read.
    static std::optional<RunningProcess> read(pid_t pid);
};

}  // namespace tidewell::platform
