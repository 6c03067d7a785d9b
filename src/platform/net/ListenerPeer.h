#pragma once

#include "platform/async/MonotonicClock.h"

#include <memory>

namespace tidewell::platform {

// A connection's standing with the listener that accepted it, handed to the
// listener's handler. A new connection has a deadline and one of the few
// places kept for unproven peers; once the handler has seen it is legitimate
// (a secret shown, a hello, a sign-in) it proves it, which lifts the deadline
// and moves it among the proven. A handle that outlives its connection does
// nothing. Used on the listener's executor only.
class ListenerPeer final {
public:
    struct Connection;

    ListenerPeer() = default;
    explicit ListenerPeer(std::weak_ptr<Connection> connection) : connection_(std::move(connection)) {}

    // False when the proven places are all taken, or the connection was shut
    // down: the caller then refuses the peer, which keeps its deadline.
    bool prove();
    bool isProven() const;
    // Closes the connection `after` from now unless it is proven first,
    // replacing the deadline it had.
    void expireAfter(MonotonicClock::Duration after);
    // Lifts the deadline of a peer that may stay without being proven: it
    // keeps its place among the unproven, the oldest of which still make
    // room for newcomers.
    void keepWithoutDeadline();
    // Shuts the connection down both ways: the handler's reads end as at the
    // peer's end of stream, and the peer sees the connection end.
    void close();
    // Whether the listener has shut the connection down (at its deadline, to
    // make room, or at its own end, or through `close`): for a handler whose
    // peer ends its message by ending the connection.
    bool wasClosed() const;

private:
    std::weak_ptr<Connection> connection_;
};

}  // namespace tidewell::platform
