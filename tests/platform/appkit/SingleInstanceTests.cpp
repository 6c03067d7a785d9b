/*
 * Tests SingleInstance, where the first start to claim a socket path becomes the listening
 * Instance and each later claim hands its message to it and gets back Forwarded. The fixture sends
 * every claim through one MainActor, a socket path inside a temporary folder, a Logger into an
 * in-memory sink and a virtual clock for deadlines. listen() claims first and installs a handler
 * that appends each message to received. Messages arrive only while the main actor runs, so tests
 * call untilHeard. It counts delivered messages and log lines together, so a refusal, which logs
 * instead of delivering, also ends the wait.
 */
#include "platform/appkit/SingleInstance.h"

#include "MainActorSteps.h"
#include "support/SettledSocket.h"
#include "support/TemporaryFolder.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>

#include <fstream>
#include <optional>

namespace tidewell::platform {
namespace {

using Instance = std::unique_ptr<SingleInstance>;

// A raw client, as a program other than ours could write one.
int connectTo(const std::filesystem::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy writes at most sizeof sun_path - 1 bytes and adds no terminator; the zero-initialised
    // address leaves the last byte zero, so the path stays terminated.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        // A -1 here makes the write in sendAndClose fail its assertion instead of sending
        // anywhere.
        return -1;
    }
    return descriptor;
}

// Closing right after the write ends the stream; in the deadline test, text from a peer that never
// closes is not taken for a message.
void sendAndClose(int descriptor, const std::string& text) {
    ASSERT_EQ(::write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(descriptor);
}

class SingleInstanceTest : public ::testing::Test {
protected:
    std::expected<SingleInstance::Claim, std::string> claim(std::string_view message) {
        // The result is either an error text or a Claim, which holds either an Instance (this
        // start listens) or Forwarded (the message went to a running one).
        return SingleInstance::claim(mainActor, socketPath, message, Logger{"com.tidewellworks.macos", "Start", log},
                                     deadlines);
    }

    Instance listen() {
        auto claimed = claim("show");
        EXPECT_TRUE(claimed.has_value()) << claimed.error();
        auto instance = std::move(std::get<Instance>(*claimed));
        // The handler runs on the main actor, so received only grows inside runSteps.
        instance->setMessageHandler([this](std::string message) { received.push_back(std::move(message)); });
        return instance;
    }

    // Runs the main actor until the instance has heard `count` messages or logged as often.
    void untilHeard(std::size_t count) {
        // Example: in the oversize test, untilHeard(1) returns on the refusal's log line and
        // untilHeard(2) on the accepted 'y' message.
        runSteps(mainActor, untilTrue([&] { return received.size() + log->messages().size() >= count; }));
    }

    testing::TemporaryFolder folder;
    std::filesystem::path socketPath = folder / "instance.sock";
    // Made before the actor, so it outlives the actor's tasks that wait on it.
    VirtualMonotonicClock deadlines;
    MainActor mainActor;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    std::vector<std::string> received;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsMessageToTheFirstAndKeepsNothingOpen) {
    const auto first = listen();

    // Both later starts must forward, and their messages must arrive in the order sent.
    for (const auto* message : {"tidewell://auth-callback?token=a.b.c", "show"}) {
        const auto later = claim(message);
        ASSERT_TRUE(later.has_value()) << later.error();
        EXPECT_TRUE(std::holds_alternative<SingleInstance::Forwarded>(*later));
    }
    untilHeard(2);

    EXPECT_EQ(received, (std::vector<std::string>{"tidewell://auth-callback?token=a.b.c", "show"}));
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedRunIsReplacedAndAGoneInstanceRemovesItsOwn) {
    {
        // Binding and then closing without listening leaves a socket file that nobody answers, as
        // a run that died would.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    ASSERT_TRUE(std::filesystem::is_socket(socketPath));

    {
        // The claim must succeed even though the path is taken; the forwarded claim below shows
        // the new instance really listens there.
        const auto first = listen();
        ASSERT_TRUE(std::holds_alternative<SingleInstance::Forwarded>(claim("show").value()));
        untilHeard(1);
    }
    // Once the instance is destroyed at the end of the block, its socket file is gone and the next
    // claim becomes the listener again.
    EXPECT_FALSE(std::filesystem::exists(socketPath));
    EXPECT_TRUE(std::holds_alternative<Instance>(claim("show").value()));
}

TEST_F(SingleInstanceTest, AFileThatIsNoSocketIsNeverRemoved) {
    // A regular file at the socket path: the claim must fail and leave the file in place.
    std::ofstream(socketPath) << "not ours to delete";

    const auto claimed = claim("show");

    ASSERT_FALSE(claimed.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(socketPath));
}

TEST_F(SingleInstanceTest, AnOversizeMessageIsRefusedAndLoggedAndTheNextOneStillHeard) {
    const auto first = listen();

    // Across this refused claim and the raw send below, exactly one log line results.
    EXPECT_FALSE(claim(std::string(SingleInstance::maximumMessageSize + 1, 'x')).has_value());
    // The raw client skips claim's own size check, so the listener itself must refuse the text.
    sendAndClose(connectTo(socketPath), std::string(SingleInstance::maximumMessageSize + 1, 'x'));
    untilHeard(1);
    // Exactly maximumMessageSize bytes is still accepted, so the limit is inclusive.
    sendAndClose(connectTo(socketPath), std::string(SingleInstance::maximumMessageSize, 'y'));
    untilHeard(2);

    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_NE(log->messages().front().find("longer than 4096 bytes"), std::string::npos);
    EXPECT_EQ(received, std::vector<std::string>{std::string(SingleInstance::maximumMessageSize, 'y')});
}

// A start hands its message over at once; a peer that holds the line open is
// let go at the deadline, and what it sent so far is not taken for a message.
TEST_F(SingleInstanceTest, APeerThatHoldsTheLineOpenIsLetGoAtTheDeadline) {
    const auto first = listen();
    boost::asio::local::stream_protocol::socket peer(mainActor.context());
    peer.connect(boost::asio::local::stream_protocol::endpoint(socketPath.string()));
    boost::asio::write(peer, boost::asio::buffer(std::string("tidewell://auth-callback?tok")));
    testing::heardOnceSettled(mainActor.context(), peer);
    // One nanosecond short of messageDeadline the line must still be open; the next nanosecond
    // reaches it, so the peer is dropped exactly at the deadline.
    deadlines.advance(SingleInstance::messageDeadline - std::chrono::nanoseconds(1));
    EXPECT_FALSE(testing::heardOnceSettled(mainActor.context(), peer).ended) << "closed before its deadline";
    deadlines.advance(std::chrono::nanoseconds(1));
    EXPECT_TRUE(testing::heardOnceSettled(mainActor.context(), peer).ended);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Refused a message from another start of Tidewell: it did "
                                                        "not arrive whole"});
}

TEST_F(SingleInstanceTest, AProcessOfAnotherUserIsRefused) {
    // Starting a process as another user needs setuid, which only root may call this way.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    // Opening the folder and socket to everyone lets the other user connect at all, so the refusal
    // must come from the listener's check of its peer, not from file permissions.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const auto first = listen();
    std::filesystem::permissions(socketPath, std::filesystem::perms::all);

    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because after setuid the process could no longer
        // change its group; exit codes 2 to 4 tell which step failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int descriptor = connectTo(socketPath);
        if (descriptor < 0) ::_exit(3);
        const std::string message = "tidewell://auth-callback?token=forged";
        ::_exit(::write(descriptor, message.data(), message.size()) > 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's write went through, so the forged text reached the socket and only the listener
    // can have refused it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    untilHeard(1);

    EXPECT_TRUE(received.empty());
    EXPECT_EQ(log->messages(),
              std::vector<std::string>{"Refused a connection to the running Tidewell from another user"});
}

}  // namespace
}  // namespace tidewell::platform
