/*
 * Grants termination only for a listed process of the table's user that is not the table's own
 * process.
 */
#include "support/platform/appkit/InMemoryProcessTable.h"

#include <algorithm>

namespace tidewell::platform {

bool InMemoryProcessTable::isRunning(const RunningProcess& process) const {
    return std::ranges::any_of(processes_, [&](const auto& running) { return *running == process; });
}

bool InMemoryProcessTable::terminate(const RunningProcess& process) {
    // The request is counted before the checks, so refused requests are recorded too.
    ++terminationRequests[process.pid];
    return process.user == user_ && process.pid != self_ && isRunning(process);
}

}  // namespace tidewell::platform
