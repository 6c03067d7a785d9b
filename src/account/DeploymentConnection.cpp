#include "account/DeploymentConnection.h"

namespace tidewell {

void DeploymentConnection::report(std::uint64_t connection, bool connected) {
    if (connected)
        connecting_.erase(connection);
    else
        connecting_.insert(connection);
    publish();
}

void DeploymentConnection::forget(std::uint64_t connection) {
    connecting_.erase(connection);
    publish();
}

void DeploymentConnection::publish() {
    // Only a change is announced: every live query reports each reconnect.
    if (*isWaitingForConnection != !connecting_.empty()) isWaitingForConnection = !connecting_.empty();
}

}  // namespace tidewell
