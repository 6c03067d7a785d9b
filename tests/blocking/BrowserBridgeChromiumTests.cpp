#include "blocking/BrowserBridgeServer.h"
#include "blocking/BrowserRedirectBlockingController.h"
#include "blocking/NativeMessagingBrowserTabController.h"
#include "blocking/NativeMessagingHostInstaller.h"
#include "blocking/support/BrowserBridgeTesting.h"
#include "platform/async/SystemClock.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/RuntimeFolder.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/logging/MemoryLogSink.h"
#include "support/TemporaryFolder.h"
#include "support/browser/ChromiumProcess.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tidewell {
namespace {

namespace asio = boost::asio;
using testing::runUntil;
using namespace std::chrono_literals;

constexpr auto useTuple = asio::as_tuple(asio::use_awaitable);

// A TLS handshake record holding a whole client greeting.
bool isTlsGreeting(std::string_view bytes) {
    constexpr std::size_t recordHeader = 5;
    if (bytes.size() < recordHeader || bytes.front() != '\x16') return false;
    const auto length =
        static_cast<std::size_t>(static_cast<unsigned char>(bytes[3])) << 8 | static_cast<unsigned char>(bytes[4]);
    return bytes.size() >= recordHeader + length;
}

// Serves a small page for every request on loopback and remembers each
// request's host and target. It speaks no TLS: a TLS connection is remembered
// by the server name its greeting carries in the clear, then closed, which is
// enough to see where the browser went.
class LoopbackPageServer final {
public:
    explicit LoopbackPageServer(asio::io_context& context)
        : acceptor_(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        asio::co_spawn(context, accept(), asio::detached);
    }
    ~LoopbackPageServer() {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    }

    unsigned short port() const { return acceptor_.local_endpoint().port(); }
    bool received(std::string_view host, std::string_view target) const {
        return std::ranges::find(requests_, fmt::format("{} {}", host, target)) != requests_.end();
    }
    bool receivedSecureConnection(std::string_view host) const { return received(host, "(TLS)"); }

private:
    asio::awaitable<void> accept() {
        for (;;) {
            auto [error, socket] = co_await acceptor_.async_accept(useTuple);
            if (error) co_return;
            asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> serve(asio::ip::tcp::socket socket) {
        std::string head;
        std::array<char, 4096> chunk{};
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
            const auto [error, count] = co_await socket.async_read_some(asio::buffer(chunk), useTuple);
            if (error) co_return;
            head.append(chunk.data(), count);
            if (isTlsGreeting(head)) {
                for (const auto host : {"blocked.example", "tidewell.example"}) {
                    if (head.find(host) != std::string::npos) requests_.push_back(fmt::format("{} (TLS)", host));
                }
                co_return;
            }
        }
        const auto firstSpace = head.find(' ');
        const auto target = head.substr(firstSpace + 1, head.find(' ', firstSpace + 1) - firstSpace - 1);
        const auto hostStart = head.find("Host: ") + 6;
        const auto host = head.substr(hostStart, head.find("\r\n", hostStart) - hostStart);
        requests_.push_back(fmt::format("{} {}", host, target));
        static constexpr std::string_view response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 25\r\nConnection: close\r\n\r\n"
            "<title>Page</title>Page!\n";
        co_await asio::async_write(socket, asio::buffer(response), useTuple);
    }

    asio::ip::tcp::acceptor acceptor_;
    std::vector<std::string> requests_;
};

// Headless Chromium with our extension loaded, in a profile of its own that
// holds the host's manifest.
testing::ChromiumProcess::Options chromiumWithExtension(const std::filesystem::path& profile,
                                                        const std::filesystem::path& home,
                                                        const std::filesystem::path& runtime, std::string_view url,
                                                        unsigned short port) {
    return {
        .profile = profile,
        .arguments =
            {
                // This Chromium ignores --load-extension unless told otherwise;
                // plain addresses stay plain, so the page server sees them.
                "--disable-features=DisableLoadExtensionCommandLineSwitch,HttpsUpgrades",
                "--load-extension=" TIDEWELL_BROWSER_EXTENSION,
                fmt::format(
                    "--host-resolver-rules=MAP blocked.example 127.0.0.1:{0}, MAP tidewell.example 127.0.0.1:{0}",
                    port),
                std::string(url),
            },
        .environment =
            std::vector<std::string>{
                "HOME=" + home.string(),
                "XDG_CONFIG_HOME=" + (home / ".config").string(),
                "XDG_RUNTIME_DIR=" + runtime.string(),
                "PATH=/usr/bin:/bin",
            },
        .log = profile.string() + ".log",
        .debuggingPipe = std::nullopt,
    };
}

class BrowserBridgeChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::ChromiumProcess::available()) {
            GTEST_FAIL() << "Debian's chromium is needed (scripts/setup.sh installs it)";
        }
        environment.set("XDG_RUNTIME_DIR", (folder / "run").string());
        std::filesystem::create_directories(folder / "run");
        std::filesystem::create_directories(folder / "home");
        std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
        const auto runtime = platform::ensureRuntimeFolder(platform::StandardDirectories(environment));
        ASSERT_TRUE(runtime);
        server =
            BrowserBridgeServer::listen(mainActor, *runtime, platform::Logger("test", "BrowserBridge", logs)).value();
        ASSERT_TRUE(NativeMessagingHostInstaller::install(*NativeMessagingBrowser::forKey("chromium"),
                                                          TIDEWELL_BROWSER_HOST, folder / "launchers",
                                                          folder / "profile" / "NativeMessagingHosts"));
        pages = std::make_unique<LoopbackPageServer>(mainActor.context());
    }

    // Every connection to these hosts reaches the page server, whatever the port.
    static std::string pageURL(std::string_view host, std::string_view target) {
        return fmt::format("http://{}{}", host, target);
    }

    testing::TemporaryFolder folder;
    platform::InMemoryProcessEnvironment environment;
    platform::MainActor mainActor;
    platform::SystemClock clock{mainActor};
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<BrowserBridgeServer> server;
    std::unique_ptr<LoopbackPageServer> pages;
};

TEST_F(BrowserBridgeChromiumTest, BlockedTabGoesToTheBlockedPageAndBackAskingOnlyWhileBlocking) {
    const testing::ChromiumProcess chromium(chromiumWithExtension(folder / "profile", folder / "home", folder / "run",
                                                                  pageURL("blocked.example", "/"), pages->port()));
    auto redirector = BrowserRedirectBlockingController::create(
        NativeMessagingBrowserTabController::forSupportedBrowsers(*server),
        *platform::URL::fromString(pageURL("tidewell.example", "/blocked-page")),
        platform::Logger("test", "BrowserRedirectBlocking", logs), 500ms, true, 10s, clock, mainActor);

    ASSERT_TRUE(runUntil(
        mainActor, [&] { return server->connection("chromium") != nullptr; }, 60s))
        << "the extension's host never connected";
    ASSERT_TRUE(runUntil(mainActor, [&] { return pages->received("blocked.example", "/"); }));
    // Connected and showing a page, but nothing is blocked: the browser is not asked.
    EXPECT_EQ(server->messagesSent(), 0u);

    redirector->apply({"blocked.example"});
    ASSERT_TRUE(runUntil(mainActor, [&] {
        return pages->received("tidewell.example", "/blocked-page?type=focus&domain=blocked.example");
    }));
    // Reads of our own (blocking lasts, so asking is fine) until the tab's
    // latest answer shows the blocked page.
    NativeMessagingBrowserTabController probe(BrowserAutomationTarget::supportedBrowsers().at(8), *server);
    ASSERT_EQ(probe.target().displayName, "Chromium");
    std::optional<std::size_t> answersSeen;
    ASSERT_TRUE(runUntil(mainActor, [&] {
        // One read per answer, as a poll would ask.
        if (answersSeen == server->answersReceived()) return false;
        answersSeen = server->answersReceived();
        const auto tab = probe.currentTabURL();
        return tab && *tab && (*tab)->absoluteString().starts_with(pageURL("tidewell.example", "/blocked-page"));
    }));

    redirector->apply({});
    mainActor.runUntilIdle();
    const auto sentWhenBlockingEnded = server->messagesSent();
    // Three poll intervals with nothing blocked: nothing more is asked.
    runUntil(
        mainActor, [] { return false; }, 1500ms);
    EXPECT_EQ(server->messagesSent(), sentWhenBlockingEnded);
    EXPECT_FALSE(redirector->isPolling());
    // The tab went back to the site (which serves no TLS here, so it goes no further).
    EXPECT_TRUE(runUntil(mainActor, [&] { return pages->receivedSecureConnection("blocked.example"); }));

    for (const auto& entry : logs->entries()) {
        if (entry.level >= platform::LogLevel::error) ADD_FAILURE() << "logged: " << entry.message;
    }
}

}  // namespace
}  // namespace tidewell
