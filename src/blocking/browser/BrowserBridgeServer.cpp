/*
 * Listens on a Unix socket in the runtime folder for native messaging hosts, serving each accepted
 * socket as a Peer in a coroutine on the main actor's context. Incoming bytes are cut into frames
 * by NativeMessageReader. A host's first message must be a hello naming a supported browser, and
 * the peer must then prove itself to the listener. After that the peer gets a
 * BrowserBridgeConnection, whose send callback queues frames in the peer's outbox for writeOutbox
 * to write one at a time. Later frames must be answers the connection accepts; anything else is
 * refused and counted without closing the host. The current redirect list goes to each new host
 * and is re-sent to all of them when it changes.
 */
#include "blocking/browser/BrowserBridgeServer.h"

#include "blocking/browser/NativeMessageFrame.h"
#include "blocking/browser/NativeMessagingBrowser.h"
#include "blocking/browser/NativeMessagingBrowserTabController.h"
#include "platform/async/MainActorAssertion.h"
#include "platform/async/UseTuple.h"
#include "platform/logging/RefusalLog.h"
#include "platform/net/LocalListener.h"

#include <fmt/format.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <deque>
#include <vector>

namespace tidewell {
namespace {

namespace asio = boost::asio;
using Socket = asio::local::stream_protocol::socket;
using platform::useTuple;

// Chromium's least guaranteed number of session rules, less the blocked page's.
constexpr std::size_t maximumRedirects = 4999;
// More than the keys and quoting of one redirect or of the message take.
constexpr std::size_t messageOverhead = 64;

// One accepted socket. connection and tab stay null until a valid hello.
struct Peer {
    Peer(Socket connected, platform::ListenerPeer standing) : socket(std::move(connected)), listened(standing) {}

    Socket socket;
    platform::ListenerPeer listened;
    NativeMessageReader reader;
    // Encoded frames, written front first. writing is true while a writeOutbox coroutine drains
    // the queue, so only one write runs at a time.
    std::deque<std::string> outbox;
    bool writing = false;
    // Set once the host has named its browser.
    std::shared_ptr<BrowserBridgeConnection> connection;
    // Wraps connection for callers of tabs().
    std::shared_ptr<NativeMessagingBrowserTabController> tab;
};

}  // namespace

// Shared so that each coroutine can keep it alive through shared_from_this. The listener callback
// and the connections' send callbacks hold only weak references.
struct BrowserBridgeServer::State : std::enable_shared_from_this<State> {
    State(platform::MainActor& actor, platform::Logger log) : mainActor(actor), logger(std::move(log)) {}

    static asio::awaitable<void> serve(std::weak_ptr<State> state, Socket socket, platform::ListenerPeer listened);
    asio::awaitable<void> serve(std::shared_ptr<Peer> peer);
    asio::awaitable<void> writeOutbox(std::shared_ptr<Peer> peer);
    // False when the peer is to be disconnected.
    bool handle(const std::shared_ptr<Peer>& peer, const NativeMessageReader::Item& item);
    bool handleFirst(const std::shared_ptr<Peer>& peer, const BrowserBridgeMessage& message);
    void send(const std::shared_ptr<Peer>& peer, const BrowserBridgeMessage& message);
    void sourcesChanged();
    std::string peerName(const Peer& peer) const;

    platform::RefusalLog& refusals() { return listener->refusals(); }

    platform::MainActor& mainActor;
    const platform::Logger logger;
    std::unique_ptr<platform::UnixListener> listener;
    std::vector<std::shared_ptr<Peer>> peers;
    // What every host is handed; nothing blocked until told otherwise, which
    // also lifts redirects left by a run that ended without lifting them.
    BrowserBridgeBlockNavigations blockedNavigations;
    std::function<void()> onSourcesChanged;
    // Counts messages queued on an open socket, not frames actually written.
    std::size_t messagesSent = 0;
    // Counts answers the connection accepted; refused frames are not counted.
    std::size_t answersReceived = 0;
};

std::expected<std::unique_ptr<BrowserBridgeServer>, std::string> BrowserBridgeServer::listen(
    platform::MainActor& mainActor, const std::filesystem::path& runtimeFolder, platform::Logger logger, Limits limits,
    platform::MonotonicClock& clock) {
    auto state = std::make_shared<State>(mainActor, logger);
    const auto path = runtimeFolder / socketName;
    // A socket left by an earlier run would refuse the bind. The folder is ours
    // alone; keeping a second running instance away is the single-instance
    // socket's job.
    std::error_code ignored;
    // Removal errors are ignored, including the case where there is no file to remove.
    std::filesystem::remove(path, ignored);
    try {
        // The caller's Limits map onto the listener's: unproven caps hosts that have not yet
        // proved themselves, proven caps proved hosts, and proveWithin is the hello deadline.
        state->listener = platform::UnixListener::open(
            mainActor.context().get_executor(), asio::local::stream_protocol::endpoint{path.string()}, clock,
            std::move(logger),
            {.name = "the browser bridge",
             .limits = {.unproven = limits.maximumWaitingHosts,
                        .proven = limits.maximumHosts,
                        .proveWithin = limits.helloDeadline}},
            [weakState = std::weak_ptr(state)](Socket socket, platform::ListenerPeer listened) {
                // Holding the state weakly means the listener does not keep the server alive;
                // serve drops the socket if the state is gone.
                return State::serve(weakState, std::move(socket), listened);
            });
    } catch (const boost::system::system_error& error) {
        return std::unexpected(fmt::format("Could not listen at {}: {}", path.string(), error.code().message()));
    }
    // The constructor is reached only here, after the listener is open.
    return std::unique_ptr<BrowserBridgeServer>(new BrowserBridgeServer(std::move(state)));
}

// The listener goes first so that no new peer arrives. Connections are marked disconnected for any
// tab controller still holding one. Once peers is cleared, each reading coroutine finds its peer
// missing and returns without logging or notifying.
BrowserBridgeServer::~BrowserBridgeServer() {
    state_->listener.reset();
    for (const auto& peer : state_->peers) {
        if (peer->connection) peer->connection->disconnected();
    }
    state_->peers.clear();
}

// Ordered by nativeMessagingBrowsers, then by arrival within one browser. A browser with two
// connected profiles gives two controllers, and hosts that have not said hello give none.
std::vector<std::shared_ptr<BrowserTabControlling>> BrowserBridgeServer::tabs() const {
    platform::assertOnMainActor();
    std::vector<std::shared_ptr<BrowserTabControlling>> tabs;
    for (const auto& browser : nativeMessagingBrowsers) {
        for (const auto& peer : state_->peers) {
            if (peer->connection && peer->connection->browser() == browser.key) tabs.push_back(peer->tab);
        }
    }
    return tabs;
}

void BrowserBridgeServer::blockNavigations(const platform::URL& blockedPageURL,
                                           const std::vector<BlockedNavigation>& navigations) {
    platform::assertOnMainActor();
    // Kept on the state so that handleFirst can hand the same list to hosts that connect later.
    auto& request = state_->blockedNavigations;
    request.blockedPage = blockedPageURL.absoluteString();
    request.redirects.clear();
    // The list must fit in one native message and in the extension's session
    // rules (one of which keeps the blocked page itself reachable); domains
    // past that are still caught by the poll.
    std::size_t size = request.blockedPage.size() + messageOverhead;
    for (const auto& navigation : navigations) {
        auto url = navigation.redirectURL.absoluteString();
        size += navigation.domain.size() + url.size() + messageOverhead;
        if (request.redirects.size() == maximumRedirects || size > maximumNativeMessageSize) break;
        request.redirects.push_back({navigation.domain, std::move(url)});
    }
    // Each connection copies the request and stamps its own id.
    for (const auto& connection : connections()) connection->blockNavigations(request);
}

void BrowserBridgeServer::onSourcesChanged(std::function<void()> changed) {
    state_->onSourcesChanged = std::move(changed);
}

std::vector<std::shared_ptr<BrowserBridgeConnection>> BrowserBridgeServer::connections() const {
    std::vector<std::shared_ptr<BrowserBridgeConnection>> connections;
    for (const auto& peer : state_->peers) {
        if (peer->connection) connections.push_back(peer->connection);
    }
    return connections;
}

std::size_t BrowserBridgeServer::messagesSent() const {
    return state_->messagesSent;
}

std::size_t BrowserBridgeServer::answersReceived() const {
    return state_->answersReceived;
}

// Registers the peer before serving it. If the server is already gone, the socket is simply
// dropped.
asio::awaitable<void> BrowserBridgeServer::State::serve(std::weak_ptr<State> state, Socket socket,
                                                        platform::ListenerPeer listened) {
    const auto self = state.lock();
    if (!self) co_return;
    auto peer = std::make_shared<Peer>(std::move(socket), listened);
    self->peers.push_back(peer);
    co_await self->serve(std::move(peer));
}

// self keeps the state alive for as long as this coroutine runs. A false return from handle stops
// both the frames still buffered and the read loop.
asio::awaitable<void> BrowserBridgeServer::State::serve(std::shared_ptr<Peer> peer) {
    const auto self = shared_from_this();
    std::array<char, 16 * 1024> chunk{};
    for (bool open = true; open;) {
        const auto [error, count] = co_await peer->socket.async_read_some(asio::buffer(chunk), useTuple);
        // End of stream, when the host closes, arrives here as an error too.
        if (error) break;
        peer->reader.append({chunk.data(), count});
        while (open) {
            const auto item = peer->reader.next();
            if (!item) break;
            open = handle(peer, *item);
        }
    }
    // Finding nothing to erase means the destructor already cleared peers, so nothing here is
    // logged or notified.
    if (std::erase(peers, peer) == 0) co_return;  // the server closed it
    boost::system::error_code ignored;
    peer->socket.close(ignored);
    // A host that never said hello leaves silently.
    if (!peer->connection) co_return;
    peer->connection->disconnected();
    logger.info("The {} host disconnected", platform::Public{peer->connection->browser()});
    sourcesChanged();
}

// Undecodable and unexpected frames are refused but keep the host connected. Only handleFirst can
// return false.
bool BrowserBridgeServer::State::handle(const std::shared_ptr<Peer>& peer, const NativeMessageReader::Item& item) {
    const auto message = receivedBrowserBridgeMessage(item, peerName(*peer), refusals());
    if (!message) return true;
    if (!peer->connection) return handleFirst(peer, *message);
    // Requests, and any hello after the first, fail isBrowserBridgeAnswer and are refused here.
    if (!isBrowserBridgeAnswer(*message) || !peer->connection->receive(*message)) {
        refusals().refused("an unexpected message", "from " + peerName(*peer));
        return true;
    }
    ++answersReceived;
    return true;
}

bool BrowserBridgeServer::State::handleFirst(const std::shared_ptr<Peer>& peer, const BrowserBridgeMessage& message) {
    const auto* hello = std::get_if<BrowserBridgeHello>(&message);
    if (!hello || !NativeMessagingBrowser::forKey(hello->browser)) {
        refusals().refused("a browser host that did not name a supported browser");
        return false;
    }
    // Proving fails when too many hosts are proven, or when the hello deadline has already closed
    // this one.
    if (!peer->listened.prove()) {
        // A host its deadline already closed is not one too many.
        if (!peer->listened.wasClosed()) refusals().refused("a browser host: too many are connected");
        return false;
    }
    peer->connection = BrowserBridgeConnection::create(
        hello->browser,
        [weakState = weak_from_this(), weakPeer = std::weak_ptr<Peer>(peer)](const BrowserBridgeMessage& request) {
            const auto state = weakState.lock();
            const auto host = weakPeer.lock();
            if (state && host) state->send(host, request);
        },
        mainActor);
    peer->tab = std::make_shared<NativeMessagingBrowserTabController>(peer->connection);
    // The current redirect list is the first request the app sends to a new host.
    peer->connection->blockNavigations(blockedNavigations);
    logger.info("The {} host connected", platform::Public{hello->browser});
    sourcesChanged();
    return true;
}

void BrowserBridgeServer::State::sourcesChanged() {
    // Posted, so that the observer never runs inside the reading of a host.
    if (onSourcesChanged) mainActor.post(onSourcesChanged);
}

void BrowserBridgeServer::State::send(const std::shared_ptr<Peer>& peer, const BrowserBridgeMessage& message) {
    // After a write error has closed the socket, messages are dropped and not counted.
    if (!peer->socket.is_open()) return;
    ++messagesSent;
    peer->outbox.push_back(nativeMessageFrame(encodeBrowserBridgeMessage(message)));
    // A running writeOutbox picks this frame up, since it loops until the outbox is empty.
    if (peer->writing) return;
    peer->writing = true;
    asio::co_spawn(mainActor.context(), writeOutbox(peer), asio::detached);
}

// send may push_back while a write is in flight. std::deque push_back leaves references to
// existing elements valid, so the buffer over the front frame stays good. A frame is popped only
// after it is fully written.
asio::awaitable<void> BrowserBridgeServer::State::writeOutbox(std::shared_ptr<Peer> peer) {
    const auto self = shared_from_this();
    while (!peer->outbox.empty()) {
        const auto [error, written] =
            co_await asio::async_write(peer->socket, asio::buffer(peer->outbox.front()), useTuple);
        // Queued frames are discarded. Resetting writing below, together with the closed socket,
        // makes later sends return early.
        if (error) {
            // The reading side notices the closed socket and lets the host go.
            boost::system::error_code ignored;
            peer->socket.close(ignored);
            peer->outbox.clear();
            break;
        }
        peer->outbox.pop_front();
    }
    peer->writing = false;
}

// Names the browser once the host has said hello, for refusal messages.
std::string BrowserBridgeServer::State::peerName(const Peer& peer) const {
    return peer.connection ? fmt::format("the {} host", peer.connection->browser()) : "a browser host";
}

}  // namespace tidewell
