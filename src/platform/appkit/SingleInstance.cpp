/*
 * Keeps one running instance per user, meeting over a local stream socket. `claim` first tries to
 * connect and send the message. When nobody listens, it clears any stale socket file and starts
 * listening itself, trying once more if another start binds the path first. Each accepted
 * connection goes to `receive`, a coroutine that holds only a weak reference to the shared
 * `State`, so a destroyed instance drops late messages instead of touching freed state. Whole
 * messages reach the handler given to `setMessageHandler`, and the destructor closes the listener
 * and removes the socket file.
 */
#include "platform/appkit/SingleInstance.h"

#include "platform/async/UseTuple.h"
#include "platform/foundation/UnixSocketPeer.h"
#include "platform/logging/RefusalLog.h"
#include "platform/net/LocalListener.h"

#include <fmt/format.h>

#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <chrono>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
using asio::local::stream_protocol;

// `nobodyListens` is not an error: it tells `claim` to take the path over itself.
enum class Delivery { sent, nobodyListens };

std::expected<Delivery, std::string> sendToListener(const std::filesystem::path& socketPath, std::string_view message) {
    asio::io_context context;
    stream_protocol::socket socket(context);
    boost::system::error_code error;
    socket.connect(stream_protocol::endpoint(socketPath.string()), error);
    // A refused connection or a missing file means nothing listens at the path, whether a file is
    // left by a run that ended or there is no file at all.
    if (error == boost::system::errc::connection_refused || error == boost::system::errc::no_such_file_or_directory) {
        return Delivery::nobodyListens;
    }
    if (error) return std::unexpected("Could not reach the running Tidewell: " + error.message());
    // A listener run by another user gets no byte of the message.
    if (!isSameUserPeer(socket.native_handle())) return std::unexpected("The running Tidewell belongs to another user");
    asio::write(socket, asio::buffer(message), error);
    if (error) return std::unexpected("Could not reach the running Tidewell: " + error.message());
    // Closing the sending half gives the listener its end-of-file, the only sign `receive` takes
    // that the message is whole.
    socket.shutdown(stream_protocol::socket::shutdown_send, error);
    return Delivery::sent;
}

}  // namespace

class SingleInstance::State final : public std::enable_shared_from_this<State> {
public:
    State(MainActor& actor, std::filesystem::path path, Logger log)
        : mainActor(actor),
          socketPath(std::move(path)),
          logger(std::move(log)) {}

    // Needs a `State` owned by a `shared_ptr`, as `claim` makes it; otherwise `weak_from_this` is
    // empty and `receive` drops every message.
    void listen(MonotonicClock& clock) {
        // Later starts hand their message over at once; a few at a time is
        // plenty, and none holds the line open for long. None is ever proven.
        listener = UnixListener::open(
            mainActor.context().get_executor(), stream_protocol::endpoint(socketPath.string()), clock, logger,
            {.name = "the running Tidewell",
             .limits = {.unproven = maximumPendingMessages, .proven = 0, .proveWithin = messageDeadline}},
            [state = weak_from_this()](stream_protocol::socket socket, ListenerPeer peer) {
                return receive(state, std::move(socket), peer);
            });
    }

    void close() {
        // Runs at most once; the destructor is not the only possible caller.
        if (closed) return;
        closed = true;
        listener.reset();
        boost::system::error_code ignored;
        // A removal error is ignored, since the file may already be gone.
        std::filesystem::remove(socketPath, ignored);
    }

    // The message ends where its sender ends the connection.
    static asio::awaitable<void> receive(std::weak_ptr<State> state, stream_protocol::socket socket,
                                         ListenerPeer peer) {
        std::string message;
        std::array<char, 1024> chunk{};
        bool whole = false;
        // Reading stops once the text passes the limit; for example, a 5000-byte sender is cut off
        // after the chunk that takes it past 4096 and is refused as too long.
        while (message.size() <= maximumMessageSize) {
            auto [error, count] = co_await socket.async_read_some(asio::buffer(chunk), useTuple);
            message.append(chunk.data(), count);
            // Cut off at the deadline, the connection ends the same way.
            whole = error == asio::error::eof && !peer.wasClosed();
            if (error) break;
        }
        const auto self = state.lock();
        // The instance may have gone while the read was awaited; its message is then dropped.
        if (!self || self->closed) co_return;
        if (!whole && message.size() <= maximumMessageSize) {
            self->listener->refusals().refused("a message from another start of Tidewell: it did not arrive whole");
            co_return;
        }
        if (message.size() > maximumMessageSize) {
            self->listener->refusals().refused(fmt::format(
                "a message from another start of Tidewell: it is longer than {} bytes", maximumMessageSize));
            co_return;
        }
        // An empty message, or one arriving before any handler is set, is dropped without a log.
        if (message.empty() || !self->handler) co_return;
        self->handler(std::move(message));
    }

    MainActor& mainActor;
    std::filesystem::path socketPath;
    Logger logger;
    std::unique_ptr<UnixListener> listener;
    std::function<void(std::string)> handler;
    bool closed = false;
};

std::expected<SingleInstance::Claim, std::string> SingleInstance::claim(MainActor& mainActor,
                                                                        const std::filesystem::path& socketPath,
                                                                        std::string_view message, Logger logger,
                                                                        MonotonicClock& clock) {
    // A message that is too long is refused before any connection, so no listener ever receives
    // it.
    if (message.size() > maximumMessageSize)
        return std::unexpected(std::string("The message is too long to hand over"));
    // Two tries: another start may take the path between our look and our bind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto delivery = sendToListener(socketPath, message);
        if (!delivery) return std::unexpected(delivery.error());
        if (*delivery == Delivery::sent) return Forwarded{};

        std::error_code ignored;
        // Only a socket file is removed; any other kind of file at the path is left in place.
        if (std::filesystem::is_socket(socketPath, ignored)) std::filesystem::remove(socketPath, ignored);
        auto state = std::make_shared<State>(mainActor, socketPath, logger);
        try {
            state->listen(clock);
            return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
        } catch (const boost::system::system_error& error) {
            // `address_in_use` means another start bound first, so the next try sends to it
            // instead.
            if (error.code() != asio::error::address_in_use) {
                return std::unexpected("Could not listen for other starts of Tidewell: " + error.code().message());
            }
        }
    }
    // Both tries lost the race for the path.
    return std::unexpected(std::string("Could not listen for other starts of Tidewell: the socket is taken"));
}

SingleInstance::~SingleInstance() {
    // Coroutines still reading afterwards see `closed` and drop what they receive.
    state_->close();
}

void SingleInstance::setMessageHandler(std::function<void(std::string)> handler) {
    // A message that arrives in full before this call is dropped, not queued.
    state_->handler = std::move(handler);
}

}  // namespace tidewell::platform
