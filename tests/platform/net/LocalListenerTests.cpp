#include "platform/net/LocalListener.h"

#include "platform/async/AcceptPause.h"
#include "platform/async/ClockAlarm.h"
#include "platform/async/UseTuple.h"

#include "support/TemporaryFolder.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <dlfcn.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr MonotonicClock::Duration proofDeadline = 5s;

// A protocol of lines, each answered: "hello" proves the peer ("welcome", or
// "full" and the end when the proven places are taken), "ping" gets "pong",
// "later" moves the deadline of a peer still unproven to a minute from now,
// "stay" lifts it without proving the peer, and any other line is said back.
template <typename Socket>
asio::awaitable<void> greet(Socket socket, ListenerPeer peer) {
    std::string received;
    for (;;) {
        const auto [error, length] =
            co_await asio::async_read_until(socket, asio::dynamic_buffer(received), '\n', useTuple);
        if (error) co_return;
        const std::string line = received.substr(0, length - 1);
        received.erase(0, length);
        std::string answer = line + "\n";
        if (line == "hello") answer = peer.prove() ? "welcome\n" : "full\n";
        if (line == "ping") answer = "pong\n";
        if (line == "later") peer.expireAfter(1min);
        if (line == "stay") peer.keepWithoutDeadline();
        co_await asio::async_write(socket, asio::buffer(answer), useTuple);
        if (answer == "full\n") co_return;
    }
}

struct OnLoopback {
    using Protocol = asio::ip::tcp;
    Protocol::endpoint endpoint() const { return {asio::ip::address_v4::loopback(), 0}; }
};

struct InTheRuntimeFolder {
    using Protocol = asio::local::stream_protocol;
    testing::TemporaryFolder folder;
    Protocol::endpoint endpoint() const { return Protocol::endpoint((folder / "listener.sock").string()); }
};

template <typename Where>
struct LocalListenerTest : ::testing::Test {
    using Protocol = typename Where::Protocol;
    using Socket = typename Protocol::socket;

    // A peer's end, reading all the listener says until the connection ends.
    struct Peer {
        explicit Peer(asio::io_context& context) : socket(context) {}
        Socket socket;
        std::string heard;
        bool ended = false;
    };

    std::unique_ptr<LocalListener<Protocol>> listen(ListenerLimits limits) {
        return LocalListener<Protocol>::open(context.get_executor(), where.endpoint(), clock,
                                             Logger("test", "listener", log),
                                             {.name = "the test listener", .limits = limits},
                                             [this](Socket socket, ListenerPeer peer) -> asio::awaitable<void> {
                                                 ++served;
                                                 lastServed = peer;
                                                 co_await greet(std::move(socket), peer);
                                                 ++finished;
                                             });
    }

    std::shared_ptr<Peer> connect() {
        auto peer = std::make_shared<Peer>(context);
        peer->socket.connect(listener->localEndpoint());
        asio::co_spawn(context, hear(peer), asio::detached);
        const auto before = served;
        untilTrue([&] { return served > before || peer->ended; }, "the listener took the connection in");
        return peer;
    }

    static asio::awaitable<void> hear(std::shared_ptr<Peer> peer) {
        std::array<char, 256> chunk{};
        for (;;) {
            const auto [error, count] = co_await peer->socket.async_read_some(asio::buffer(chunk), useTuple);
            peer->heard.append(chunk.data(), count);
            if (error) break;
        }
        peer->ended = true;
    }

    // Says `line` and waits for the answer (or the end); the answer, empty at the end.
    std::string ask(Peer& peer, const std::string& line) {
        const auto before = peer.heard.size();
        asio::write(peer.socket, asio::buffer(line + "\n"));
        untilTrue([&] { return peer.ended || peer.heard.find('\n', before) != std::string::npos; },
                  "an answer to " + line);
        return peer.heard.substr(before);
    }

    // Lets the listener act until `holds` is true; a real-time limit only stands
    // in for a fault, as nothing here waits for time to pass.
    void untilTrue(const std::function<bool()>& holds, const std::string& what) {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("never happened: " + what);
            context.restart();
            context.run_one_for(10ms);
        }
    }

    void advance(MonotonicClock::Duration duration) {
        clock.advance(duration);
        context.restart();
        context.poll();
    }

    // Whether the listener still serves `peer`.
    bool answers(Peer& peer) { return ask(peer, "ping") == "pong\n"; }

    void untilEnded(Peer& peer) {
        untilTrue([&] { return peer.ended; }, "the connection ended");
    }

    // Made before the context, so it outlives the tasks that wait on it.
    VirtualMonotonicClock clock;
    asio::io_context context;
    // Connections the listener has handed to its handler, and those it has done with.
    std::size_t served = 0;
    std::size_t finished = 0;
    ListenerPeer lastServed;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    Where where;
    std::unique_ptr<LocalListener<Protocol>> listener;
};

using Places = ::testing::Types<OnLoopback, InTheRuntimeFolder>;
TYPED_TEST_SUITE(LocalListenerTest, Places);

// What one peer says as it comes, and when that closes it: never, or so
// long after it came.
struct DeadlineCase {
    std::string name;
    std::vector<std::string> lines;
    std::optional<MonotonicClock::Duration> closedAfter;
};

TYPED_TEST(LocalListenerTest, APeerMustProveItselfBeforeItsDeadline) {
    const std::vector<DeadlineCase> cases{
        {"a silent peer", {}, proofDeadline},
        {"a peer that talks but never says hello", {"ping", "GET / HTTP/1.1"}, proofDeadline},
        {"a peer that proves itself", {"hello"}, std::nullopt},
        {"a peer given more time", {"later"}, 1min},
        {"a peer let stay unproven", {"stay"}, std::nullopt},
    };
    this->listener = this->listen({.unproven = 8, .proven = 8, .proveWithin = proofDeadline});
    for (const auto& test : cases) {
        const auto peer = this->connect();
        for (const auto& line : test.lines) EXPECT_NE(this->ask(*peer, line), "") << test.name;
        if (!test.closedAfter) {
            this->advance(24h);
            EXPECT_TRUE(this->answers(*peer)) << test.name;
            continue;
        }
        this->advance(*test.closedAfter - 1ns);
        if (!test.lines.empty()) {
            EXPECT_TRUE(this->answers(*peer)) << test.name << ": closed before its deadline";
        }
        this->advance(1ns);
        this->untilEnded(*peer);
    }
}

// The peer's proof, or its new deadline, comes in the same pass as the
// deadline it had: the deadline has come but must not close it.
TYPED_TEST(LocalListenerTest, APeerThatProvesItselfAsItsDeadlineComesIsKept) {
    const std::vector<std::pair<std::string, std::function<void(ListenerPeer&)>>> cases{
        {"proven", [](ListenerPeer& peer) { EXPECT_TRUE(peer.prove()); }},
        {"given more time", [](ListenerPeer& peer) { peer.expireAfter(1min); }},
    };
    this->listener = this->listen({.unproven = 8, .proven = 8, .proveWithin = proofDeadline});
    for (const auto& [name, act] : cases) {
        // Set before the peer comes, for the same instant as its deadline: it rings first.
        const auto acting = ClockAlarm::set(this->clock, this->clock.now() + proofDeadline,
                                            this->context.get_executor(), [this, &act] { act(this->lastServed); });
        const auto peer = this->connect();
        this->advance(proofDeadline);
        EXPECT_TRUE(this->answers(*peer)) << name;
    }
}

TYPED_TEST(LocalListenerTest, APeerClosedBeforeItProvedItselfCannotProveItself) {
    this->listener = this->listen({.unproven = 2, .proven = 2, .proveWithin = proofDeadline});
    const auto peer = this->connect();
    this->lastServed.close();
    EXPECT_FALSE(this->lastServed.prove());
    EXPECT_FALSE(this->lastServed.isProven());
    this->untilEnded(*peer);
}

TYPED_TEST(LocalListenerTest, SilentPeersTakeOnlyEachOthersPlaces) {
    this->listener = this->listen({.unproven = 2, .proven = 1, .proveWithin = proofDeadline});
    const auto proven = this->connect();
    ASSERT_EQ(this->ask(*proven, "hello"), "welcome\n");

    const auto oldest = this->connect();
    const auto older = this->connect();
    const auto newest = this->connect();
    this->untilEnded(*oldest);
    EXPECT_TRUE(this->answers(*older));
    EXPECT_TRUE(this->answers(*newest));
    EXPECT_TRUE(this->answers(*proven));

    // The proven places are all taken: a second peer proving itself is refused and let go.
    EXPECT_EQ(this->ask(*newest, "hello"), "full\n");
    this->untilEnded(*newest);

    // A proven peer that goes gives its place back.
    const auto finishedBefore = this->finished;
    proven->socket.close();
    this->untilTrue([&] { return this->finished > finishedBefore; }, "the listener let the proven peer go");
    EXPECT_EQ(this->ask(*older, "hello"), "welcome\n");
}

TYPED_TEST(LocalListenerTest, GoingItShutsEveryConnectionDown) {
    this->listener = this->listen({.unproven = 2, .proven = 2, .proveWithin = std::nullopt});
    const auto waiting = this->connect();
    const auto proven = this->connect();
    ASSERT_EQ(this->ask(*proven, "hello"), "welcome\n");
    // Without a deadline nothing closes a silent peer but the listener's end.
    this->advance(24h);
    EXPECT_TRUE(this->answers(*waiting));

    const auto endpoint = this->listener->localEndpoint();
    this->listener.reset();
    this->untilEnded(*waiting);
    this->untilEnded(*proven);
    typename TestFixture::Socket late(this->context);
    boost::system::error_code refused;
    late.connect(endpoint, refused);
    EXPECT_TRUE(refused);
}

// While one lives, every accept fails as when the process has no descriptor
// left (see `accept` below).
bool acceptsFail = false;
struct OutOfDescriptors {
    OutOfDescriptors() { acceptsFail = true; }
    ~OutOfDescriptors() { acceptsFail = false; }
};

TYPED_TEST(LocalListenerTest, OutOfDescriptorsItPausesOnItsOwnClockUntilItGoes) {
    this->listener = this->listen({.unproven = 2, .proven = 2, .proveWithin = std::nullopt});
    // Comes while no descriptor is left to accept it by, and waits in the backlog.
    const auto comeUnaccepted = [this] {
        auto peer = std::make_shared<typename TestFixture::Peer>(this->context);
        const OutOfDescriptors exhausted;
        peer->socket.connect(this->listener->localEndpoint());
        this->untilTrue([this] { return this->clock.sleeperCount() == 1; }, "a pause on the listener's clock");
        return peer;
    };

    const auto first = comeUnaccepted();
    this->advance(acceptPauseWhenExhausted - 1ns);
    EXPECT_EQ(this->served, 0u);
    this->advance(1ns);
    this->untilTrue([this] { return this->served == 1; }, "the listener accepted again after its pause");
    asio::co_spawn(this->context, TestFixture::hear(first), asio::detached);
    EXPECT_TRUE(this->answers(*first));

    const auto second = comeUnaccepted();
    this->listener.reset();
    this->advance(0ns);
    EXPECT_EQ(this->clock.sleeperCount(), 0u) << "the pause outlived its listener";
}

}  // namespace
}  // namespace tidewell::platform

// Stands in for the C library's accept in this test program, so that a test
// can have a listener run out of descriptors without taking them all: the
// sanitizers need some of their own.
extern "C" int accept(int descriptor, sockaddr* address, socklen_t* length) {
    if (tidewell::platform::acceptsFail) {
        errno = EMFILE;
        return -1;
    }
    static const auto next = reinterpret_cast<int (*)(int, sockaddr*, socklen_t*)>(::dlsym(RTLD_NEXT, "accept"));
    return next(descriptor, address, length);
}
