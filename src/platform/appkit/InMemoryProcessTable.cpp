/*
 * Answers from a fixed list of processes, and records every termination request by id.
 */
#include "platform/appkit/InMemoryProcessTable.h"

#include <algorithm>

namespace tidewell::platform {

bool InMemoryProcessTable::isRunning(const RunningProcess& process) const {
    return std::ranges::find(processes_, process) != processes_.end();
}

bool InMemoryProcessTable::terminate(const RunningProcess& process) {
    // Counted before the checks, so refused requests are recorded too.
    ++terminationRequests[process.pid];
    return process.user == user_ && process.pid != self_ && isRunning(process);
}

}  // namespace tidewell::platform
