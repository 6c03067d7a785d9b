#pragma once

#include "platform/appkit/ProcessTable.h"

#include <algorithm>
#include <map>

namespace tidewell::platform {

// A process table that a test fills; it records every termination request and
// grants only those the real one would.
class InMemoryProcessTable final : public ProcessTable {
public:
    InMemoryProcessTable(uid_t user, pid_t self) : user_(user), self_(self) {}

    void start(RunningProcess process) {
        const auto at = std::ranges::upper_bound(processes_, process.pid, {}, &RunningProcess::pid);
        processes_.insert(at, std::make_shared<RunningProcess>(std::move(process)));
    }
    void end(pid_t pid) {
        std::erase_if(processes_, [pid](const auto& process) { return process->pid == pid; });
    }

    const std::vector<std::shared_ptr<const RunningProcess>>& processes() override { return processes_; }
    void checkProgramsAtNextLook() override {}
    bool isRunning(const RunningProcess& process) const override;
    bool terminate(const RunningProcess& process) override;

    uid_t currentUser() const override { return user_; }
    pid_t currentProcess() const override { return self_; }

    // Every termination request, by process id, granted or not.
    std::map<pid_t, int> terminationRequests;

private:
    const uid_t user_;
    const pid_t self_;
    std::vector<std::shared_ptr<const RunningProcess>> processes_;
};

}  // namespace tidewell::platform
