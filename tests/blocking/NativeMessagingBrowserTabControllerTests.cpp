#include "blocking/BrowserBridgeServer.h"
#include "blocking/NativeMessagingBrowserTabController.h"
#include "blocking/support/BrowserBridgeTesting.h"
#include "platform/logging/MemoryLogSink.h"
#include "support/TemporaryFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace tidewell {
namespace {

using ::testing::Contains;
using testing::FakeBrowserHost;
using ::testing::HasSubstr;
using testing::runUntil;
using namespace std::chrono_literals;

const BrowserAutomationTarget& target(std::string_view displayName) {
    for (const auto& target : BrowserAutomationTarget::supportedBrowsers()) {
        if (target.displayName == displayName) return target;
    }
    throw std::invalid_argument("no such browser");
}

template <class Message>
Message decoded(const std::optional<std::string>& text) {
    if (!text) throw std::runtime_error("nothing received");
    return std::get<Message>(decodeBrowserBridgeMessage(*text).value());
}

class NativeMessagingBrowserTabControllerTest : public ::testing::Test {
protected:
    std::filesystem::path socketPath() const { return folder.path() / BrowserBridgeServer::socketName; }

    // A host for `browser` that the server has accepted.
    std::unique_ptr<FakeBrowserHost> connectHost(std::string browser) {
        auto host = std::make_unique<FakeBrowserHost>(socketPath());
        host->send(encodeBrowserBridgeMessage(BrowserBridgeHello{browser}));
        EXPECT_TRUE(runUntil(mainActor, [&] { return server->connection(browser) != nullptr; }));
        return host;
    }

    // The tab the controller reads once the host has answered its request with `tab`.
    std::expected<std::optional<platform::URL>, BrowserAutomationError> readAnsweredWith(
        NativeMessagingBrowserTabController& controller, FakeBrowserHost& host, std::optional<BrowserBridgeTab> tab) {
        EXPECT_EQ(controller.currentTabURL(), std::nullopt);
        const auto request = decoded<BrowserBridgeGetActiveTab>(host.receive(mainActor));
        const auto answered = server->answersReceived();
        host.send(encodeBrowserBridgeMessage(BrowserBridgeActiveTab{request.id, std::move(tab)}));
        EXPECT_TRUE(runUntil(mainActor, [&] { return server->answersReceived() > answered; }));
        return controller.currentTabURL();
    }

    testing::TemporaryFolder folder;
    platform::MainActor mainActor;
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<BrowserBridgeServer> server =
        BrowserBridgeServer::listen(mainActor, folder.path(), platform::Logger("test", "BrowserBridge", logs)).value();
};

TEST_F(NativeMessagingBrowserTabControllerTest, BrowserRunsWhileItsHostIsConnected) {
    NativeMessagingBrowserTabController chromium(target("Chromium"), *server);
    NativeMessagingBrowserTabController safari(target("Safari"), *server);
    EXPECT_EQ(chromium.currentTabURL(), std::nullopt);
    EXPECT_EQ(chromium.setCurrentTabURL(*platform::URL::fromString("https://example.com/")),
              (std::expected<void, BrowserAutomationError>{}));
    EXPECT_EQ(server->messagesSent(), 0u);

    auto host = connectHost("chromium");
    const BrowserBridgeTab shown{7, "https://blocked.example/page"};
    EXPECT_EQ(readAnsweredWith(chromium, *host, shown).value(), platform::URL::fromString(shown.url));
    // Browsers without a Linux build are never running.
    EXPECT_EQ(safari.currentTabURL(), std::nullopt);

    ASSERT_TRUE(chromium.setCurrentTabURL(*platform::URL::fromString("https://tidewell.example/blocked-page")));
    // The read that the last take asked for goes out after the set.
    EXPECT_EQ(decoded<BrowserBridgeSetTabURL>(host->receive(mainActor)),
              (BrowserBridgeSetTabURL{2, 7, shown.url, "https://tidewell.example/blocked-page"}));
    EXPECT_EQ(decoded<BrowserBridgeGetActiveTab>(host->receive(mainActor)).id, 3u);

    host->disconnect();
    EXPECT_TRUE(runUntil(mainActor, [&] { return server->connection("chromium") == nullptr; }));
    EXPECT_EQ(chromium.currentTabURL(), std::nullopt);
}

TEST_F(NativeMessagingBrowserTabControllerTest, WindowlessBrowserGivesNoTabAndSetsNothing) {
    NativeMessagingBrowserTabController chrome(target("Google Chrome"), *server);
    auto host = connectHost("chrome");
    EXPECT_EQ(readAnsweredWith(chrome, *host, std::nullopt), std::nullopt);
    mainActor.runUntilIdle();
    const auto sent = server->messagesSent();
    ASSERT_TRUE(chrome.setCurrentTabURL(*platform::URL::fromString("https://example.com/")));
    mainActor.runUntilIdle();
    EXPECT_EQ(server->messagesSent(), sent);
}

TEST_F(NativeMessagingBrowserTabControllerTest, ExtensionFailuresAndSilenceAreReportedOnce) {
    NativeMessagingBrowserTabController brave(target("Brave"), *server);
    auto host = connectHost("brave");

    EXPECT_EQ(brave.currentTabURL(), std::nullopt);
    const auto request = decoded<BrowserBridgeGetActiveTab>(host->receive(mainActor));
    host->send(encodeBrowserBridgeMessage(BrowserBridgeFailure{request.id, "No tab with id: 7."}));
    ASSERT_TRUE(runUntil(mainActor, [&] { return server->answersReceived() == 1; }));
    EXPECT_EQ(brave.currentTabURL(), (std::unexpected(BrowserAutomationError::browserExtension("No tab with id: 7."))));

    // The read asked for with that take is never answered.
    for (int take = 1; take < BrowserBridgeConnection::unansweredTakeLimit; ++take) {
        mainActor.runUntilIdle();
        EXPECT_EQ(brave.currentTabURL(), std::nullopt);
    }
    EXPECT_EQ(brave.currentTabURL(),
              (std::unexpected(BrowserAutomationError::browserExtension("The browser extension did not answer."))));
}

TEST_F(NativeMessagingBrowserTabControllerTest, RefusesHostsThatBreakTheProtocol) {
    FakeBrowserHost unnamed(socketPath());
    unnamed.send(encodeBrowserBridgeMessage(BrowserBridgeGetActiveTab{1}));
    EXPECT_EQ(unnamed.receive(mainActor), std::nullopt);  // disconnected

    auto host = connectHost("vivaldi");
    host->send(encodeBrowserBridgeMessage(BrowserBridgeActiveTab{42, std::nullopt}));
    host->send("{\"type\":\"activeTab\"");
    ASSERT_TRUE(runUntil(mainActor, [&] { return logs->messages().size() >= 4; }));
    EXPECT_THAT(logs->messages(), Contains("Refused a browser host that did not name a supported browser"));
    EXPECT_THAT(logs->messages(), Contains("Refused an unexpected message from the vivaldi host"));
    EXPECT_THAT(logs->messages(), Contains(HasSubstr("Refused a malformed message from the vivaldi host")));
    EXPECT_NE(server->connection("vivaldi"), nullptr);
}

// Any process of the user can connect and say nothing, or send frames as fast as it can.
TEST_F(NativeMessagingBrowserTabControllerTest, SilentHostsAndFloodsOfEmptyFramesStayBounded) {
    server.reset();
    server = BrowserBridgeServer::listen(mainActor, folder.path(), platform::Logger("test", "BrowserBridge", logs),
                                         {.maximumHosts = 16, .maximumWaitingHosts = 4, .helloDeadline = 50ms})
                 .value();
    std::vector<std::unique_ptr<FakeBrowserHost>> silent;
    for (int host = 0; host < 20; ++host) silent.push_back(std::make_unique<FakeBrowserHost>(socketPath()));
    // The oldest make room for newer ones, and the rest are let go at the deadline.
    for (auto& host : silent) EXPECT_EQ(host->receive(mainActor), std::nullopt);

    const auto started = std::chrono::steady_clock::now();
    auto host = connectHost("vivaldi");
    host->sendBytes(std::string(4 * 20'000, '\0'));  // 20,000 empty frames
    host->send(encodeBrowserBridgeMessage(BrowserBridgeActiveTab{42, std::nullopt}));
    ASSERT_TRUE(runUntil(mainActor, [&] {
        return std::ranges::count(logs->messages(), "Refused an unexpected message from the vivaldi host") == 1;
    }));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LE(logs->messages().size(), 3 + static_cast<std::size_t>(seconds.count())) << "one line a second at most";
    EXPECT_NE(server->connection("vivaldi"), nullptr);
}

TEST_F(NativeMessagingBrowserTabControllerTest, RefusesAProcessOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    // Opened up so that the other user reaches the socket at all: the peer
    // check must hold even where the folder's protection does not.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(socketPath().c_str(), 0777), 0);
    const auto hello = nativeMessageFrame(encodeBrowserBridgeMessage(BrowserBridgeHello{"chromium"}));

    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        // Refused before the hello is written, the write fails: no signal for that.
        if (::send(client, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) ::_exit(0);
        char byte = 0;
        // Refused: the app closes the connection (resetting it, with the hello unread) without a word.
        ::_exit(::read(client, &byte, 1) <= 0 ? 0 : 4);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_TRUE(runUntil(mainActor, [&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    mainActor.runUntilIdle();
    EXPECT_EQ(server->connection("chromium"), nullptr);
    EXPECT_THAT(logs->messages(), Contains("Refused a connection to the browser bridge from another user"));
}

}  // namespace
}  // namespace tidewell
