#pragma once

#include "platform/async/ClockAlarm.h"
#include "platform/async/ConnectionBudget.h"
#include "platform/async/MonotonicClock.h"
#include "platform/logging/Logger.h"
#include "platform/logging/RefusalLog.h"
#include "platform/net/ListenerPeer.h"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>

namespace tidewell::platform {

// What a local listener allows the peers it accepts, whatever it listens on.
struct ListenerLimits {
    // Connections yet to prove themselves: a newcomer beyond these closes the
    // oldest of them, so silent peers only ever take each other's places.
    std::size_t unproven = 8;
    // Connections proven legitimate; one more is refused.
    std::size_t proven = 32;
    // How long a new connection has to prove itself; none when empty.
    std::optional<MonotonicClock::Duration> proveWithin = std::chrono::seconds(5);
};

// The connections of one listener: their places, their deadlines on the
// listener's clock, and the refusal log. One executor uses it.
class ListenerConnections final : public std::enable_shared_from_this<ListenerConnections> {
public:
    ListenerConnections(const boost::asio::any_io_executor& executor, MonotonicClock& clock, ListenerLimits limits,
                        Logger logger);

    // Takes in the connection on `descriptor`, which the listener's own
    // duplicate lets it shut down whatever its handler did with the socket
    // meanwhile; nothing when no descriptor is left for that. It goes when
    // the last owner lets go.
    std::shared_ptr<ListenerPeer::Connection> admit(int descriptor);
    // Shuts down every connection still open.
    void closeAll();

    RefusalLog& refusals() { return refusals_; }

private:
    friend struct ListenerPeer::Connection;
    friend class ListenerPeer;

    boost::asio::any_io_executor executor_;
    MonotonicClock& clock_;
    ListenerLimits limits_;
    ConnectionBudget budget_;
    RefusalLog refusals_;
    std::set<ListenerPeer::Connection*> open_;
};

struct ListenerPeer::Connection : std::enable_shared_from_this<ListenerPeer::Connection> {
    Connection(std::shared_ptr<ListenerConnections> owner, int descriptor);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void expireAfter(MonotonicClock::Duration after);
    // Still unproven, and its deadline has come.
    bool isDue() const;
    void shutDown();

    std::shared_ptr<ListenerConnections> owner;
    int descriptor;
    std::unique_ptr<ConnectionBudget::Place> place;
    std::shared_ptr<ClockAlarm> deadline;
    bool proven = false;
    bool closed = false;
};

}  // namespace tidewell::platform
