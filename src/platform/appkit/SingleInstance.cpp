#include "platform/appkit/SingleInstance.h"

#include "platform/async/AcceptPause.h"
#include "platform/async/ConnectionBudget.h"
#include "platform/async/UseTuple.h"
#include "platform/foundation/UnixSocketPeer.h"
#include "platform/logging/RefusalLog.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <chrono>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
using asio::local::stream_protocol;

// A start hands its message over at once; a peer that holds the line open
// must not hold a connection for ever.
constexpr auto messageDeadline = std::chrono::seconds(5);

enum class Delivery { sent, nobodyListens };

std::expected<Delivery, std::string> sendToListener(const std::filesystem::path& socketPath, std::string_view message) {
    asio::io_context context;
    stream_protocol::socket socket(context);
    boost::system::error_code error;
    socket.connect(stream_protocol::endpoint(socketPath.string()), error);
    if (error == boost::system::errc::connection_refused || error == boost::system::errc::no_such_file_or_directory) {
        return Delivery::nobodyListens;
    }
    if (error) return std::unexpected("Could not reach the running Tidewell: " + error.message());
    if (!isSameUserPeer(socket.native_handle())) return std::unexpected("The running Tidewell belongs to another user");
    asio::write(socket, asio::buffer(message), error);
    if (error) return std::unexpected("Could not reach the running Tidewell: " + error.message());
    socket.shutdown(stream_protocol::socket::shutdown_send, error);
    return Delivery::sent;
}

}  // namespace

class SingleInstance::State final : public std::enable_shared_from_this<State> {
public:
    State(MainActor& actor, std::filesystem::path path, Logger log)
        : mainActor(actor),
          socketPath(std::move(path)),
          logger(std::move(log)),
          acceptor(actor.context()),
          refusals(logger) {}

    void listen() {
        acceptor.open();
        acceptor.bind(stream_protocol::endpoint(socketPath.string()));
        acceptor.listen();
        asio::co_spawn(mainActor.context(), accept(shared_from_this()), asio::detached);
    }

    void close() {
        if (closed) return;
        closed = true;
        boost::system::error_code ignored;
        acceptor.close(ignored);
        std::filesystem::remove(socketPath, ignored);
    }

    static asio::awaitable<void> accept(std::shared_ptr<State> self) {
        while (!self->closed) {
            auto [error, socket] = co_await self->acceptor.async_accept(useTuple);
            if (error && !isResourceExhaustion(error)) co_return;
            if (error) {
                co_await pauseAfterFailedAccept(error);
                continue;
            }
            asio::co_spawn(self->mainActor.context(), receive(self, std::move(socket)), asio::detached);
        }
    }

    static asio::awaitable<void> receive(std::shared_ptr<State> self, stream_protocol::socket socket) {
        if (!isSameUserPeer(socket.native_handle())) {
            self->refusals.refused("a message from a process of another user");
            co_return;
        }
        const auto place = self->budget.admit([&socket] {
            boost::system::error_code ignored;
            socket.close(ignored);
        });
        asio::steady_timer deadline(socket.get_executor(), messageDeadline);
        deadline.async_wait([&socket](const boost::system::error_code& error) {
            if (!error) socket.close();
        });
        std::string message;
        std::array<char, 1024> chunk{};
        while (message.size() <= maximumMessageSize) {
            auto [error, count] = co_await socket.async_read_some(asio::buffer(chunk), useTuple);
            message.append(chunk.data(), count);
            if (error == asio::error::eof) break;
            if (error) {
                self->refusals.refused("a message from another start of Tidewell: it did not arrive whole");
                co_return;
            }
        }
        deadline.cancel();
        if (message.size() > maximumMessageSize) {
            self->refusals.refused(fmt::format("a message from another start of Tidewell: it is longer than {} bytes",
                                               maximumMessageSize));
            co_return;
        }
        if (self->closed || message.empty() || !self->handler) co_return;
        self->handler(std::move(message));
    }

    MainActor& mainActor;
    std::filesystem::path socketPath;
    Logger logger;
    stream_protocol::acceptor acceptor;
    // Later starts hand their message over at once; a few at a time is plenty.
    ConnectionBudget budget{{.unproven = maximumPendingMessages, .proven = 0}};
    RefusalLog refusals;
    std::function<void(std::string)> handler;
    bool closed = false;
};

std::expected<SingleInstance::Claim, std::string> SingleInstance::claim(MainActor& mainActor,
                                                                        const std::filesystem::path& socketPath,
                                                                        std::string_view message, Logger logger) {
    if (message.size() > maximumMessageSize)
        return std::unexpected(std::string("The message is too long to hand over"));
    // Two tries: another start may take the path between our look and our bind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto delivery = sendToListener(socketPath, message);
        if (!delivery) return std::unexpected(delivery.error());
        if (*delivery == Delivery::sent) return Forwarded{};

        std::error_code ignored;
        if (std::filesystem::is_socket(socketPath, ignored)) std::filesystem::remove(socketPath, ignored);
        auto state = std::make_shared<State>(mainActor, socketPath, logger);
        try {
            state->listen();
            return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
        } catch (const boost::system::system_error& error) {
            if (error.code() != asio::error::address_in_use) {
                return std::unexpected("Could not listen for other starts of Tidewell: " + error.code().message());
            }
        }
    }
    return std::unexpected(std::string("Could not listen for other starts of Tidewell: the socket is taken"));
}

SingleInstance::~SingleInstance() {
    state_->close();
}

void SingleInstance::setMessageHandler(std::function<void(std::string)> handler) {
    state_->handler = std::move(handler);
}

}  // namespace tidewell::platform
