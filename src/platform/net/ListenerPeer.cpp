/*
 * Each method locks the weak reference first. A handle whose connection is gone answers as closed
 * and unproven and changes nothing.
 */
#include "platform/net/ListenerPeer.h"

#include "platform/net/ListenerConnections.h"

namespace tidewell::platform {

bool ListenerPeer::prove() {
    const auto connection = connection_.lock();
    if (!connection || connection->closed) return false;
    // Proving twice takes no second proven place.
    if (connection->proven) return true;
    if (!connection->owner->budget_.prove(*connection->place)) return false;
    connection->proven = true;
    // Clearing the pointer, and not only cancelling the alarm, makes isDue false for any alarm
    // still in flight.
    if (const auto deadline = std::exchange(connection->deadline, nullptr)) deadline->cancel();
    return true;
}

bool ListenerPeer::isProven() const {
    const auto connection = connection_.lock();
    return connection && connection->proven;
}

void ListenerPeer::expireAfter(MonotonicClock::Duration after) {
    const auto connection = connection_.lock();
    if (connection && !connection->proven) connection->expireAfter(after);
}

void ListenerPeer::keepWithoutDeadline() {
    const auto connection = connection_.lock();
    if (!connection) return;
    // Leaves proven unset, so the connection keeps its unproven place.
    if (const auto deadline = std::exchange(connection->deadline, nullptr)) deadline->cancel();
}

bool ListenerPeer::wasClosed() const {
    const auto connection = connection_.lock();
    return !connection || connection->closed;
}

void ListenerPeer::close() {
    if (const auto connection = connection_.lock()) connection->shutDown();
}

}  // namespace tidewell::platform
