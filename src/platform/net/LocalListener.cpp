/*
 * Implements LocalListener for TCP and Unix sockets. open binds and listens synchronously, then
 * spawns an accept coroutine. Each accepted socket passes the peer check on Unix sockets, is
 * admitted into ListenerConnections and goes to the handler in its own detached coroutine. State
 * is shared by the listener, the loop and every serve coroutine, so destroying the listener only
 * signals, closes and shuts down; the coroutines release State when they finish.
 */
#include "platform/net/LocalListener.h"

#include "platform/async/AcceptPause.h"
#include "platform/async/UseTuple.h"
#include "platform/foundation/UnixSocketPeer.h"

#include <fmt/format.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <exception>
#include <type_traits>

namespace tidewell::platform {

namespace asio = boost::asio;

template <typename Protocol>
struct LocalListener<Protocol>::State : std::enable_shared_from_this<State> {
    // connections reads options.limits, so options must stay declared before connections.
    State(const asio::any_io_executor& executor, MonotonicClock& listenerClock, Logger logger, Options listenerOptions,
          Handler connectionHandler)
        : options(std::move(listenerOptions)),
          handler(std::move(connectionHandler)),
          clock(listenerClock),
          acceptor(executor),
          connections(
              std::make_shared<ListenerConnections>(executor, listenerClock, options.limits, std::move(logger))) {}

    // Holds `self` from the start: the listener may go before the loop first runs.
    static asio::awaitable<void> accept(std::shared_ptr<State> self);
    static asio::awaitable<void> serve(std::shared_ptr<State> self, Socket socket,
                                       std::shared_ptr<ListenerPeer::Connection> connection);

    Options options;
    Handler handler;
    MonotonicClock& clock;
    typename Protocol::acceptor acceptor;
    std::shared_ptr<ListenerConnections> connections;
    // Ends the accept loop, also in a pause the closing acceptor does not reach.
    asio::cancellation_signal stopAccepting;
    // Cleared by the accept loop's completion handler, however the loop ended.
    bool accepting = true;
};

template <typename Protocol>
asio::awaitable<void> LocalListener<Protocol>::State::accept(std::shared_ptr<State> self) {
    while (self->acceptor.is_open()) {
        auto [error, socket] = co_await self->acceptor.async_accept(useTuple);
        // Closing the acceptor aborts a pending accept; the is_open check also catches an accept
        // that completed just before the close.
        if (error == asio::error::operation_aborted || !self->acceptor.is_open()) co_return;
        if (error) {
            // The kind is fixed for each listener; the varying error text goes in the detail.
            self->connections->refusals().refused(fmt::format("a connection to {}:", self->options.name),
                                                  error.message());
            co_await pauseAfterFailedAccept(error, self->clock);
            continue;
        }
        if constexpr (std::is_same_v<Protocol, asio::local::stream_protocol>) {
            // A refused socket is destroyed at continue, which closes it.
            if (!isSameUserPeer(socket.native_handle())) {
                self->connections->refusals().refused(
                    fmt::format("a connection to {} from another user", self->options.name));
                continue;
            }
        }
        // admit only duplicates the raw descriptor; the socket itself still moves to the handler
        // below.
        auto connection = self->connections->admit(socket.native_handle());
        if (!connection) {
            self->connections->refusals().refused(fmt::format("a connection to {}:", self->options.name),
                                                  "no descriptor left to keep it by");
            continue;
        }
        const auto executor = self->acceptor.get_executor();
        // Detached, so an exception escaping the handler is dropped, and the loop goes back to
        // accepting at once.
        asio::co_spawn(executor, serve(self, std::move(socket), std::move(connection)), asio::detached);
    }
}

template <typename Protocol>
asio::awaitable<void> LocalListener<Protocol>::State::serve(std::shared_ptr<State> self, Socket socket,
                                                            std::shared_ptr<ListenerPeer::Connection> connection) {
    // The connection's place and deadline last as long as its handler.
    co_await self->handler(std::move(socket), ListenerPeer(connection));
}

template <typename Protocol>
std::unique_ptr<LocalListener<Protocol>> LocalListener<Protocol>::open(const asio::any_io_executor& executor,
                                                                       const Endpoint& endpoint, MonotonicClock& clock,
                                                                       Logger logger, Options options,
                                                                       Handler handler) {
    auto state = std::make_shared<State>(executor, clock, std::move(logger), std::move(options), std::move(handler));
    state->acceptor.open(endpoint.protocol());
    // reuse_address must be set before bind to take effect.
    if (state->options.reuseAddress) state->acceptor.set_option(asio::socket_base::reuse_address(true));
    state->acceptor.bind(endpoint);
    state->acceptor.listen(asio::socket_base::max_listen_connections);
    // The completion handler runs when the loop ends, whether normally, by cancellation or by
    // exception, and it holds state until then.
    asio::co_spawn(executor, State::accept(state),
                   asio::bind_cancellation_slot(state->stopAccepting.slot(),
                                                [state](const std::exception_ptr&) { state->accepting = false; }));
    // Built with new because the constructor is private.
    return std::unique_ptr<LocalListener>(new LocalListener(std::move(state)));
}

template <typename Protocol>
LocalListener<Protocol>::~LocalListener() {
    // Only while the loop runs: once it has ended, its slot may refer to an operation that is gone.
    if (state_->accepting) state_->stopAccepting.emit(asio::cancellation_type::terminal);
    boost::system::error_code ignored;
    // Closing aborts any pending accept with operation_aborted; errors from the close are ignored.
    state_->acceptor.close(ignored);
    // Connections are only shut down here; each is freed when its handler returns.
    state_->connections->closeAll();
}

template <typename Protocol>
typename LocalListener<Protocol>::Endpoint LocalListener<Protocol>::localEndpoint() const {
    // Uses the throwing local_endpoint overload, so a failure throws.
    return state_->acceptor.local_endpoint();
}

template <typename Protocol>
RefusalLog& LocalListener<Protocol>::refusals() {
    return state_->connections->refusals();
}

// The template's members are defined only in this file, so these two protocols, matching the
// extern declarations, are the usable ones.
template class LocalListener<asio::ip::tcp>;
template class LocalListener<asio::local::stream_protocol>;

}  // namespace tidewell::platform
