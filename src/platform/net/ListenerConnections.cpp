/*
 * Tracks a listener's connections. admit duplicates each descriptor into a Connection, which
 * registers itself in open_, takes a budget place and arms its deadline. Each Connection holds its
 * owner, so the set outlives every member.
 */
#include "platform/net/ListenerConnections.h"

#include <sys/socket.h>
#include <unistd.h>

namespace tidewell::platform {

ListenerConnections::ListenerConnections(const boost::asio::any_io_executor& executor, MonotonicClock& clock,
                                         ListenerLimits limits, Logger logger)
    : executor_(executor),
      clock_(clock),
      limits_(limits),
      budget_({.unproven = limits.unproven, .proven = limits.proven}),
      refusals_(std::move(logger),
                [&clock] { return std::chrono::time_point_cast<std::chrono::steady_clock::duration>(clock.now()); }) {}

std::shared_ptr<ListenerPeer::Connection> ListenerConnections::admit(int descriptor) {
    auto connection = std::make_shared<ListenerPeer::Connection>(shared_from_this(), descriptor);
    // dup failed; the Connection just made is destroyed here, which removes it from open_ again.
    if (connection->descriptor < 0) return nullptr;
    // The eviction callback holds only a weak reference, so the budget never keeps a connection
    // alive.
    connection->place = budget_.admit([weak = std::weak_ptr(connection)] {
        if (const auto evicted = weak.lock()) evicted->shutDown();
    });
    if (limits_.proveWithin) connection->expireAfter(*limits_.proveWithin);
    return connection;
}

void ListenerConnections::closeAll() {
    // shutDown leaves open_ untouched, so the loop can iterate the set directly.
    for (auto* connection : open_) connection->shutDown();
}

ListenerPeer::Connection::Connection(std::shared_ptr<ListenerConnections> listener, int socket)
    : owner(std::move(listener)),
      descriptor(::dup(socket)) {
    owner->open_.insert(this);
}

ListenerPeer::Connection::~Connection() {
    if (deadline) deadline->cancel();
    owner->open_.erase(this);
    if (descriptor >= 0) ::close(descriptor);
}

void ListenerPeer::Connection::expireAfter(MonotonicClock::Duration after) {
    if (deadline) deadline->cancel();
    deadline = ClockAlarm::set(owner->clock_, owner->clock_.now() + after, owner->executor_, [weak = weak_from_this()] {
        const auto expired = weak.lock();
        // isDue re-reads the current deadline, so an alarm whose deadline was replaced, lifted or
        // met by proving does nothing.
        if (expired && expired->isDue()) expired->shutDown();
    });
}

bool ListenerPeer::Connection::isDue() const {
    return !proven && deadline && deadline->at() <= owner->clock_.now();
}

// Shutting down the duplicate ends the shared socket for the handler's descriptor too; the
// duplicate itself stays open until destruction.
void ListenerPeer::Connection::shutDown() {
    closed = true;
    ::shutdown(descriptor, SHUT_RDWR);
}

}  // namespace tidewell::platform
