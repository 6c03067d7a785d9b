#include "blocking/browser/BrowserBridgeServer.h"
#include "blocking/browser/NativeMessagingBrowserTabController.h"
#include "blocking/support/BrowserBridgeTesting.h"
#include "support/TemporaryFolder.h"

#include "support/platform/async/VirtualMonotonicClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace tidewell {
namespace {

using ::testing::Contains;
using testing::FakeBrowserHost;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::runUntil;
using namespace std::chrono_literals;

template <class Message>
Message decoded(const std::optional<std::string>& text) {
    if (!text) throw std::runtime_error("nothing received");
    return std::get<Message>(decodeBrowserBridgeMessage(*text).value());
}

class NativeMessagingBrowserTabControllerTest : public ::testing::Test {
protected:
    std::filesystem::path socketPath() const { return folder.path() / BrowserBridgeServer::socketName; }

    // A host for `browser` that the server has accepted, past the blocked
    // navigations every host is handed first.
    std::unique_ptr<FakeBrowserHost> connectHost(std::string browser) {
        const auto connected = server->connections().size();
        auto host = std::make_unique<FakeBrowserHost>(socketPath());
        host->send(encodeBrowserBridgeMessage(BrowserBridgeHello{browser}));
        EXPECT_TRUE(runUntil(mainActor, [&] { return server->connections().size() > connected; }));
        handed = decoded<BrowserBridgeBlockNavigations>(host->receive(mainActor));
        return host;
    }

    // The tab the controller reads once the host has answered its request with `tab`.
    std::expected<std::optional<platform::URL>, BrowserAutomationError> readAnsweredWith(
        BrowserTabControlling& controller, FakeBrowserHost& host, std::optional<BrowserBridgeTab> tab) {
        EXPECT_EQ(controller.currentTabURL(), std::nullopt);
        const auto request = decoded<BrowserBridgeGetActiveTab>(host.receive(mainActor));
        const auto answered = server->answersReceived();
        host.send(encodeBrowserBridgeMessage(BrowserBridgeActiveTab{request.id, std::move(tab)}));
        EXPECT_TRUE(runUntil(mainActor, [&] { return server->answersReceived() > answered; }));
        return controller.currentTabURL();
    }

    std::shared_ptr<BrowserTabControlling> onlyTab() const {
        const auto tabs = server->tabs();
        EXPECT_EQ(tabs.size(), 1u);
        return tabs.at(0);
    }

    testing::TemporaryFolder folder;
    // For a server with deadlines on virtual time; made before the actor, so it outlives the actor's tasks.
    platform::VirtualMonotonicClock deadlines;
    platform::MainActor mainActor;
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<BrowserBridgeServer> server =
        BrowserBridgeServer::listen(mainActor, folder.path(), platform::Logger("test", "BrowserBridge", logs)).value();
    // What the last connected host was handed on connecting.
    BrowserBridgeBlockNavigations handed;
};

TEST_F(NativeMessagingBrowserTabControllerTest, BrowserRunsWhileItsHostIsConnected) {
    EXPECT_TRUE(server->tabs().empty());
    auto host = connectHost("chromium");
    const auto chromium = onlyTab();
    const BrowserBridgeTab shown{7, "https://blocked.example/page"};
    EXPECT_EQ(readAnsweredWith(*chromium, *host, shown).value(), platform::URL::fromString(shown.url));

    ASSERT_TRUE(chromium->setCurrentTabURL(*platform::URL::fromString("https://tidewell.example/blocked-page")));
    // The read that the last take asked for goes out after the set.
    EXPECT_EQ(decoded<BrowserBridgeSetTabURL>(host->receive(mainActor)),
              (BrowserBridgeSetTabURL{3, 7, shown.url, "https://tidewell.example/blocked-page"}));
    EXPECT_EQ(decoded<BrowserBridgeGetActiveTab>(host->receive(mainActor)).id, 4u);

    host->disconnect();
    EXPECT_TRUE(runUntil(mainActor, [&] { return server->tabs().empty(); }));
    EXPECT_EQ(chromium->currentTabURL(), std::nullopt);
    const auto sent = server->messagesSent();
    ASSERT_TRUE(chromium->setCurrentTabURL(*platform::URL::fromString("https://example.com/")));
    mainActor.runUntilIdle();
    EXPECT_EQ(server->messagesSent(), sent);
}

TEST_F(NativeMessagingBrowserTabControllerTest, WindowlessBrowserGivesNoTabAndSetsNothing) {
    auto host = connectHost("chrome");
    const auto chrome = onlyTab();
    EXPECT_EQ(readAnsweredWith(*chrome, *host, std::nullopt), std::nullopt);
    mainActor.runUntilIdle();
    const auto sent = server->messagesSent();
    ASSERT_TRUE(chrome->setCurrentTabURL(*platform::URL::fromString("https://example.com/")));
    mainActor.runUntilIdle();
    EXPECT_EQ(server->messagesSent(), sent);
}

TEST_F(NativeMessagingBrowserTabControllerTest, EveryConnectedProfileIsATabSourceOfItsOwn) {
    auto firstChromium = connectHost("chromium");
    auto chrome = connectHost("chrome");
    auto secondChromium = connectHost("chromium");
    // By browser in the supported order, then in the order the profiles connected.
    auto tabs = server->tabs();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(readAnsweredWith(*tabs[0], *chrome, BrowserBridgeTab{1, "https://chrome.example/"}).value(),
              platform::URL::fromString("https://chrome.example/"));
    EXPECT_EQ(readAnsweredWith(*tabs[1], *firstChromium, BrowserBridgeTab{1, "https://first.example/"}).value(),
              platform::URL::fromString("https://first.example/"));
    EXPECT_EQ(readAnsweredWith(*tabs[2], *secondChromium, BrowserBridgeTab{1, "https://second.example/"}).value(),
              platform::URL::fromString("https://second.example/"));

    // A profile that closes is dropped; the others stay.
    firstChromium->disconnect();
    EXPECT_TRUE(runUntil(mainActor, [&] { return server->tabs().size() == 2; }));
    EXPECT_EQ(server->tabs(), (std::vector{tabs[0], tabs[2]}));
    EXPECT_EQ(tabs[1]->currentTabURL(), std::nullopt);
}

TEST_F(NativeMessagingBrowserTabControllerTest, EveryHostIsHandedTheBlockedNavigationsInForce) {
    auto early = connectHost("brave");
    // Nothing blocked yet: an empty list lifts what a run that ended early left.
    EXPECT_TRUE(handed.redirects.empty());
    const auto blockedPage = platform::URL::fromString("https://tidewell.example/blocked-page").value();
    const std::vector<BlockedNavigation> navigations{
        {"a.example", platform::URL::fromString("https://tidewell.example/blocked-page?domain=a.example").value()}};
    server->blockNavigations(blockedPage, navigations);
    const auto sentEarly = decoded<BrowserBridgeBlockNavigations>(early->receive(mainActor));
    const BrowserBridgeBlockNavigations expected{
        0,
        "https://tidewell.example/blocked-page",
        {{"a.example", "https://tidewell.example/blocked-page?domain=a.example"}}};
    EXPECT_EQ(sentEarly, (BrowserBridgeBlockNavigations{sentEarly.id, expected.blockedPage, expected.redirects}));

    auto late = connectHost("brave");
    EXPECT_EQ(handed, (BrowserBridgeBlockNavigations{handed.id, expected.blockedPage, expected.redirects}));

    // Only the answer to the latest list counts as in force.
    const auto connection = server->connections().front();
    EXPECT_FALSE(connection->hasAnsweredLatestRedirects());
    early->send(encodeBrowserBridgeMessage(BrowserBridgeNavigationsBlocked{sentEarly.id - 1}));
    early->send(encodeBrowserBridgeMessage(BrowserBridgeNavigationsBlocked{sentEarly.id}));
    const auto logged = logs->messages().size();
    runUntil(mainActor, [&] { return server->answersReceived() == 2 || logs->messages().size() > logged; });
    EXPECT_EQ(server->answersReceived(), 2u);
    EXPECT_TRUE(connection->hasAnsweredLatestRedirects());
}

TEST_F(NativeMessagingBrowserTabControllerTest, BlockedNavigationsFitOneNativeMessage) {
    auto host = connectHost("chromium");
    std::vector<BlockedNavigation> navigations;
    for (int index = 0; index < 20'000; ++index) {
        const auto domain = fmt::format("site{}.a-rather-long-domain-name-for-a-blocklist.example", index);
        navigations.push_back(
            {domain,
             platform::URL::fromString("https://tidewell.example/blocked-page?type=focus&domain=" + domain).value()});
    }
    server->blockNavigations(platform::URL::fromString("https://tidewell.example/blocked-page").value(), navigations);
    const auto text = host->receive(mainActor);
    ASSERT_TRUE(text);
    EXPECT_LE(text->size(), maximumNativeMessageSize);
    const auto sent = decoded<BrowserBridgeBlockNavigations>(text);
    // The first domains, as many as fit; the poll still catches the rest.
    ASSERT_GT(sent.redirects.size(), 1000u);
    EXPECT_LT(sent.redirects.size(), 5000u);
    EXPECT_EQ(sent.redirects.back().domain, navigations[sent.redirects.size() - 1].domain);
}

TEST_F(NativeMessagingBrowserTabControllerTest, ExtensionFailuresAndSilenceAreReportedOnce) {
    auto host = connectHost("brave");
    const auto brave = onlyTab();

    EXPECT_EQ(brave->currentTabURL(), std::nullopt);
    const auto request = decoded<BrowserBridgeGetActiveTab>(host->receive(mainActor));
    host->send(encodeBrowserBridgeMessage(BrowserBridgeFailure{request.id, "No tab with id: 7."}));
    ASSERT_TRUE(runUntil(mainActor, [&] { return server->answersReceived() == 1; }));
    EXPECT_EQ(brave->currentTabURL(),
              (std::unexpected(BrowserAutomationError::browserExtension("No tab with id: 7."))));

    // The read asked for with that take is not answered in time.
    const auto unanswered = decoded<BrowserBridgeGetActiveTab>(host->receive(mainActor));
    for (int take = 1; take < BrowserBridgeConnection::unansweredTakeLimit; ++take) {
        mainActor.runUntilIdle();
        EXPECT_EQ(brave->currentTabURL(), std::nullopt);
    }
    EXPECT_EQ(brave->currentTabURL(),
              (std::unexpected(BrowserAutomationError::browserExtension("The browser extension did not answer."))));

    // A browser slowed down by a busy machine answers after all: late, but
    // not a host breaking the protocol.
    host->send(
        encodeBrowserBridgeMessage(BrowserBridgeActiveTab{unanswered.id, BrowserBridgeTab{7, "https://a.example/"}}));
    const auto logged = logs->messages().size();
    runUntil(mainActor, [&] { return server->answersReceived() == 2 || logs->messages().size() > logged; });
    EXPECT_EQ(server->answersReceived(), 2u);
    EXPECT_THAT(logs->messages(), Not(Contains(HasSubstr("Refused"))));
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
    EXPECT_EQ(server->tabs().size(), 1u);
}

// Any process of the user can connect and say nothing, or send frames as fast
// as it can. The deadline and the log's seconds are kept on a virtual clock.
TEST_F(NativeMessagingBrowserTabControllerTest, SilentHostsAndFloodsOfEmptyFramesStayBounded) {
    server.reset();
    server = BrowserBridgeServer::listen(mainActor, folder.path(), platform::Logger("test", "BrowserBridge", logs),
                                         {.maximumHosts = 16, .maximumWaitingHosts = 4, .helloDeadline = 5s}, deadlines)
                 .value();
    std::vector<std::unique_ptr<FakeBrowserHost>> silent;
    for (int host = 0; host < 20; ++host) silent.push_back(std::make_unique<FakeBrowserHost>(socketPath()));
    // The oldest make room for newer ones at once, and the rest are let go at the deadline.
    for (int host = 0; host < 16; ++host) EXPECT_EQ(silent[host]->receive(mainActor), std::nullopt);
    deadlines.advance(5s);
    for (int host = 16; host < 20; ++host) EXPECT_EQ(silent[host]->receive(mainActor), std::nullopt);

    auto host = connectHost("vivaldi");
    host->sendBytes(std::string(4 * 20'000, '\0'));  // 20,000 empty frames
    host->send(encodeBrowserBridgeMessage(BrowserBridgeActiveTab{42, std::nullopt}));
    ASSERT_TRUE(runUntil(mainActor, [&] {
        return std::ranges::count(logs->messages(), "Refused an unexpected message from the vivaldi host") == 1;
    }));
    EXPECT_LE(logs->messages().size(), 3u) << "one line a second at most";
    EXPECT_EQ(server->tabs().size(), 1u) << "the flooding host stays connected";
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
    EXPECT_TRUE(server->tabs().empty());
    EXPECT_THAT(logs->messages(), Contains("Refused a connection to the browser bridge from another user"));
}

}  // namespace
}  // namespace tidewell
