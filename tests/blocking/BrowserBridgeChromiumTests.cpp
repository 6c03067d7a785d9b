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

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>

extern char** environ;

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

// Headless Chromium with our extension loaded, in its own process group, in a
// profile of its own that holds the host's manifest.
class HeadlessChromium final {
public:
    HeadlessChromium(const std::filesystem::path& profile, const std::filesystem::path& home,
                     const std::filesystem::path& runtime, std::string_view url, unsigned short port) {
        std::vector<std::string> arguments{
            chromiumProgram(),
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + profile.string(),
            // This Chromium ignores --load-extension unless told otherwise;
            // plain addresses stay plain, so the page server sees them.
            "--disable-features=DisableLoadExtensionCommandLineSwitch,HttpsUpgrades",
            "--load-extension=" TIDEWELL_BROWSER_EXTENSION,
            fmt::format("--host-resolver-rules=MAP blocked.example 127.0.0.1:{0}, MAP tidewell.example 127.0.0.1:{0}",
                        port),
            fmt::format("{}", url),
        };
        if (::geteuid() == 0) arguments.insert(arguments.begin() + 1, "--no-sandbox");
        std::vector<std::string> environment{
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "PATH=/usr/bin:/bin",
        };
        const auto log = profile.string() + ".log";
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (::posix_spawn(&pid_, argv.front(), &files, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
    }
    ~HeadlessChromium() {
        if (pid_ <= 0) return;
        // The browser, its helpers and the hosts it started share its group.
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    bool started() const { return pid_ > 0; }

    static std::string chromiumProgram() {
        // The Debian wrapper adds extension flags of its own; the browser itself takes ours as given.
        return std::filesystem::exists("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium"
                                                                     : "/usr/bin/chromium";
    }

private:
    pid_t pid_ = -1;
};

class BrowserBridgeChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(HeadlessChromium::chromiumProgram())) {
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
    HeadlessChromium chromium(folder / "profile", folder / "home", folder / "run", pageURL("blocked.example", "/"),
                              pages->port());
    ASSERT_TRUE(chromium.started());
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
