#pragma once

#include "platform/async/MonotonicClock.h"
#include "platform/logging/Logger.h"
#include "platform/net/ListenerConnections.h"
#include "platform/net/ListenerPeer.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>

#include <functional>
#include <memory>
#include <string>

namespace tidewell::platform {

// A listening socket on this machine (TCP on loopback, or a Unix socket) that
// anyone here may reach. It accepts each connection, gives it a place and a
// deadline under its limits, and hands it with its `ListenerPeer` to the
// handler, which serves it for as long as the handler's task runs. Refusals
// go to a refusal log, a line a second per kind at most. A Unix socket hears
// only processes of this user (by the credentials the kernel recorded). All
// runs on one executor; deadlines are kept on the injected clock.
template <typename Protocol>
class LocalListener final {
public:
    using Socket = typename Protocol::socket;
    using Endpoint = typename Protocol::endpoint;
    using Handler = std::function<boost::asio::awaitable<void>(Socket, ListenerPeer)>;

    struct Options {
        // Says what is listening, in the log ("the page server").
        std::string name;
        ListenerLimits limits;
        // For a fixed TCP port a run that just ended may leave in TIME_WAIT.
        bool reuseAddress = false;
    };

    // Listens at `endpoint`; throws boost::system::system_error when it cannot.
    static std::unique_ptr<LocalListener> open(const boost::asio::any_io_executor& executor, const Endpoint& endpoint,
                                               MonotonicClock& clock, Logger logger, Options options, Handler handler);

    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;
    // Stops accepting and shuts every connection down.
    ~LocalListener();

    Endpoint localEndpoint() const;
    RefusalLog& refusals();

    struct State;

private:
    explicit LocalListener(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

extern template class LocalListener<boost::asio::ip::tcp>;
extern template class LocalListener<boost::asio::local::stream_protocol>;

using TcpListener = LocalListener<boost::asio::ip::tcp>;
using UnixListener = LocalListener<boost::asio::local::stream_protocol>;

}  // namespace tidewell::platform
