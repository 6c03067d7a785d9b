/*
 * Drives PageServer over real loopback sockets from coroutines run on the main actor, so the
 * server and each simulated browser take turns on one I/O context. The fixture starts a server
 * with a 4096-byte message limit and serves a ServedWindow as "popover"; helpers build raw
 * requests, WebSocket upgrades and page sockets from the server's port and page URL. Tests cover
 * who may fetch the shell and assets, first-request deadlines on a virtual clock, refusal logging
 * limited per kind per second, WebSocket origin checks, handling of bad and oversize messages,
 * incremental body updates and the bootstrap file's lifetime.
 */
#include "platform/appkit/PageServer.h"

#include "platform/appkit/FocusScreen.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/ui/ViewHost.h"
#include "support/SettledSocket.h"
#include "support/TemporaryFolder.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Completes with an error and result tuple instead of throwing, for reads whose expected end is an
// error or the peer's close.
constexpr auto useTuple = asio::as_tuple(asio::use_awaitable);

struct PageServerTest : FocusScreenTest {
    // Its deadlines, and the seconds of its refusal log, are kept on `deadlines`.
    std::unique_ptr<PageServer> server =
        PageServer::start(mainActor, logger(), {.maximumMessageSize = 4096}, deadlines);

    // Registers the window under "popover" before any request; pageURL and connectionCount look it
    // up by that name.
    PageServerTest() { server->serve("popover", std::make_shared<ServedWindow>(host, "Tidewell", logger())); }

    // Numeric loopback with the server's port; the cases below show a Host of localhost or another
    // port refused with 421.
    std::string address() const { return fmt::format("127.0.0.1:{}", server->port()); }
    std::string origin() const { return "http://" + address(); }
    // The page's path, secret included.
    std::string path() const { return server->pageURL("popover").substr(origin().size()); }
    // The path is "/", the 64-character secret, then "popover/", so characters 1 to 64 are the
    // secret and the first 66 are the slash-wrapped secret.
    std::string secret() const { return path().substr(1, 64); }

    // Sends one raw request and returns the whole response.
    asio::awaitable<std::string> fetch(std::string request) {
        // A raw socket with no HTTP client, so malformed text goes as written and the response
        // comes back whole, headers included.
        tcp::socket socket(mainActor.context());
        co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), server->port()}, asio::use_awaitable);
        co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);
        std::string response;
        // The server ends the response by closing, as asked.
        co_await asio::async_read(socket, asio::dynamic_buffer(response), useTuple);
        co_return response;
    }

    asio::awaitable<std::string> get(std::string target, std::string hostHeader, std::string extra = {},
                                     std::string method = "GET") {
        // Extra headers go before Connection: close and must each end in CRLF; asking for close
        // lets fetch read to the end of the stream.
        co_return co_await fetch(fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\n{}Connection: close\r\n\r\n", method,
                                             target, hostHeader, extra));
    }

    asio::awaitable<std::string> upgrade(std::string target, std::string extra) {
        // Writes the upgrade headers by hand so a test can send any Origin or none; the key is
        // fixed, since these tests read only the status line.
        co_return co_await get(std::move(target), address(),
                               "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                                   extra);
    }

    // A page's WebSocket, opened as a browser on the page's own origin would.
    asio::awaitable<std::unique_ptr<websocket::stream<beast::tcp_stream>>> connectPage() {
        auto page = std::make_unique<websocket::stream<beast::tcp_stream>>(mainActor.context());
        co_await beast::get_lowest_layer(*page).async_connect(
            tcp::endpoint{asio::ip::make_address("127.0.0.1"), server->port()}, asio::use_awaitable);
        // The decorator adds the page's own origin, which the server requires before it accepts a
        // socket, as the refusals in the origin test show.
        page->set_option(websocket::stream_base::decorator([origin = origin()](websocket::request_type& request) {
            request.set(beast::http::field::origin, origin);
        }));
        // The socket lives at the page's path followed by "socket", secret included.
        co_await page->async_handshake(address(), path() + "socket", asio::use_awaitable);
        co_return page;
    }

    static asio::awaitable<nlohmann::json> nextMessage(websocket::stream<beast::tcp_stream>& page) {
        beast::flat_buffer buffer;
        // Reads one whole WebSocket message; the JSON parse throws if it is not JSON, which ends
        // the steps with that exception.
        co_await page.async_read(buffer, asio::use_awaitable);
        co_return nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
    }

    void run(asio::awaitable<void> steps) { runSteps(mainActor, std::move(steps)); }
};

// Everything before the first CRLF; a response without one comes back whole, and an empty one as
// empty.
std::string statusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// says is text the response must contain; an empty one is found in any response, so it checks
// nothing.
struct RequestCase {
    std::string name, target, host, extra, method, status, says;
};

TEST_F(PageServerTest, ServesTheShellOnlyToItsOwnAddressWithTheSecret) {
    // A secret of the right length but the wrong value.
    const std::string wrongSecret = "/" + std::string(64, '0') + "/popover/";
    const std::string otherPort = fmt::format("127.0.0.1:{}", server->port() + 1);
    // A secret one short is path().substr(0, 64): the slash and 63 of its characters. A second
    // Host header is a 400, while a single wrong one is a 421; a climb through assets/.. and an
    // unknown window are 404s.
    const std::vector<RequestCase> cases{
        {"the page", path(), address(), "", "GET", "HTTP/1.1 200 OK", "page.js"},
        {"a wrong secret", wrongSecret, address(), "", "GET", "HTTP/1.1 403 Forbidden", "Open Tidewell again"},
        {"a secret one short", path().substr(0, 64) + "/popover/", address(), "", "GET", "HTTP/1.1 403 Forbidden", ""},
        {"no secret", "/", address(), "", "GET", "HTTP/1.1 403 Forbidden", "Open Tidewell again"},
        {"a host name", path(), fmt::format("localhost:{}", server->port()), "", "GET",
         "HTTP/1.1 421 Misdirected Request", ""},
        {"another port", path(), otherPort, "", "GET", "HTTP/1.1 421 Misdirected Request", ""},
        {"a rebinding site", path(), "tidewell.example", "", "GET", "HTTP/1.1 421 Misdirected Request", ""},
        {"another site's origin", path(), address(), "Origin: http://tidewell.example\r\n", "GET",
         "HTTP/1.1 403 Forbidden", ""},
        {"a post", path(), address(), "Origin: " + origin() + "\r\nContent-Length: 0\r\n", "POST",
         "HTTP/1.1 405 Method Not Allowed", ""},
        {"a climb out of the assets", path().substr(0, 66) + "assets/../popover/", address(), "", "GET",
         "HTTP/1.1 404 Not Found", ""},
        {"an unknown window", path().substr(0, 66) + "settings/", address(), "", "GET", "HTTP/1.1 404 Not Found", ""},
        {"a second host", path(), address(), "Host: tidewell.example\r\n", "GET", "HTTP/1.1 400 Bad Request", ""},
    };
    run([&]() -> asio::awaitable<void> {
        for (const auto& test : cases) {
            const std::string response = co_await get(test.target, test.host, test.extra, test.method);
            EXPECT_EQ(statusLine(response), test.status) << test.name;
            EXPECT_NE(response.find(test.says), std::string::npos) << test.name;
            // Every response, refusals included, must forbid framing, send no referrer and set no
            // cookie.
            EXPECT_NE(response.find("frame-ancestors 'none'"), std::string::npos) << test.name;
            EXPECT_NE(response.find("Referrer-Policy: no-referrer"), std::string::npos) << test.name;
            EXPECT_EQ(response.find("Set-Cookie"), std::string::npos) << test.name;
        }
    }());
    // The secret must not appear in any log line written while these requests were served or
    // refused.
    for (const auto& message : log->messages()) EXPECT_EQ(message.find(secret()), std::string::npos) << message;
}

// Until it shows the secret a connection has the deadline for each request:
// here the requests come 4 s apart, and the deadline is kept on a virtual clock.
TEST_F(PageServerTest, AConnectionWithoutAWholeRequestInTimeIsClosed) {
    // A second server with a 5 s first-request deadline on the same virtual clock; the fixture's
    // server is left idle.
    const auto hurried = PageServer::start(mainActor, logger(), {.firstRequestDeadline = 5s}, deadlines);
    // A whole request, but without the secret, so it does not lift the deadline.
    const std::string icon = fmt::format("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", hurried->port());
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"nothing", {}},
        {"half a request", {"GET / HTTP/1.1\r\nHost: 127"}},
        {"requests without the secret", {icon, icon}},
    };
    for (const auto& [name, requests] : cases) {
        tcp::socket socket(mainActor.context());
        socket.connect({asio::ip::make_address("127.0.0.1"), hurried->port()});
        testing::heardOnceSettled(mainActor.context(), socket);
        for (std::size_t index = 0; index < requests.size(); ++index) {
            // Worked through for two icon requests: the first at t, the second at t + 4 s restarts
            // the 5 s deadline, so the socket is open at t + 9 s - 1 ns and closed at t + 9 s.
            if (index > 0) deadlines.advance(4s);
            asio::write(socket, asio::buffer(requests[index]));
            EXPECT_FALSE(testing::heardOnceSettled(mainActor.context(), socket).ended) << name;
        }
        deadlines.advance(5s - 1ns);
        EXPECT_FALSE(testing::heardOnceSettled(mainActor.context(), socket).ended)
            << name << ": closed before its deadline";
        deadlines.advance(1ns);
        const testing::Heard last = testing::heardOnceSettled(mainActor.context(), socket);
        // Closed with nothing written back: a request that comes too late gets no response at all.
        EXPECT_EQ(last.text, "") << name;
        EXPECT_TRUE(last.ended) << name;
    }
}

// Anyone on the machine can send them; the log takes a line a second at most
// for each kind, and time stands still here.
TEST_F(PageServerTest, AFloodOfBadRequestsWritesALineAKind) {
    run([&]() -> asio::awaitable<void> {
        // 100 malformed and 100 wrong-secret requests with the clock still give one log line for
        // each kind, in the order each kind first came.
        for (int request = 0; request < 200; ++request) {
            if (request % 2 == 0)
                co_await fetch("NOT HTTP\r\n\r\n");
            else
                co_await get("/wrong/popover/", address());
        }
    }());
    EXPECT_EQ(log->messages(), (std::vector<std::string>{"Refused a malformed page request",
                                                         "Refused a page request with a wrong or missing secret"}));
}

TEST_F(PageServerTest, TheBrowsersOwnIconRequestIsAnsweredWithTheIconAndNotLoggedAsAWrongSecret) {
    const std::string icon = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";
    run([&]() -> asio::awaitable<void> {
        // Before setIcon there is no icon to serve, and this 404 isn't logged as a wrong secret.
        EXPECT_EQ(statusLine(co_await get("/favicon.ico", address())), "HTTP/1.1 404 Not Found");
        server->setIcon(icon);
        const std::string answer = co_await get("/favicon.ico", address());
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
        EXPECT_NE(answer.find("Content-Type: image/svg+xml"), std::string::npos);
        EXPECT_TRUE(answer.ends_with(icon));
        // Any other path without the secret goes through the secret check; this 403 is the single
        // secret line the count below finds.
        EXPECT_EQ(statusLine(co_await get("/favicon.png", address())), "HTTP/1.1 403 Forbidden");
    }());
    EXPECT_EQ(
        std::ranges::count_if(log->messages(),
                              [](const std::string& message) { return message.find("secret") != std::string::npos; }),
        1);
}

TEST_F(PageServerTest, TheStyleSheetAndScriptAreCachedFilesAndTheShellIsNot) {
    const std::vector<std::string> assetNames{"page.js", "style.css", "fonts.css"};
    run([&]() -> asio::awaitable<void> {
        // The first 66 characters, the slash-wrapped secret, prefix the assets.
        const std::string assets = path().substr(0, 66) + "assets/";
        for (const auto& asset : assetNames) {
            const std::string response = co_await get(assets + asset, address());
            EXPECT_EQ(statusLine(response), "HTTP/1.1 200 OK") << asset;
            // Assets are marked immutable so a browser may keep them.
            EXPECT_NE(response.find("immutable"), std::string::npos) << asset;
        }
        const std::string shell = co_await get(path(), address());
        // The shell is no-store and holds no body text; the body comes as the socket's first
        // message.
        EXPECT_NE(shell.find("no-store"), std::string::npos);
        EXPECT_EQ(shell.find("25 minutes"), std::string::npos) << "the body follows over the socket";
    }());
}

TEST_F(PageServerTest, AWebSocketMustComeFromThePagesOwnOrigin) {
    run([&]() -> asio::awaitable<void> {
        const std::string socket = path() + "socket";
        // No Origin, the opaque "null", a host-name origin on the right port, and the right origin
        // with a wrong secret all get 403s, and none counts as a connection.
        EXPECT_EQ(statusLine(co_await upgrade(socket, "")), "HTTP/1.1 403 Forbidden");
        EXPECT_EQ(statusLine(co_await upgrade(socket, "Origin: null\r\n")), "HTTP/1.1 403 Forbidden");
        EXPECT_EQ(
            statusLine(co_await upgrade(socket, "Origin: http://localhost:" + std::to_string(server->port()) + "\r\n")),
            "HTTP/1.1 403 Forbidden");
        EXPECT_EQ(statusLine(
                      co_await upgrade("/" + std::string(64, 'f') + "/popover/socket", "Origin: " + origin() + "\r\n")),
                  "HTTP/1.1 403 Forbidden");
        EXPECT_EQ(server->connectionCount("popover"), 0U);

        const auto page = co_await connectPage();
        // The first message on a new socket is the whole body, with its version and HTML.
        const auto body = co_await nextMessage(*page);
        EXPECT_EQ(body["type"], "body");
        EXPECT_NE(body["html"].get<std::string>().find("25 minutes"), std::string::npos);
        EXPECT_EQ(server->connectionCount("popover"), 1U);
    }());
}

TEST_F(PageServerTest, MalformedMessagesAndUnknownNodesAreRefusedAndTheConnectionLives) {
    // An unparseable message, a press on a node the tree lacks, and a toggle without its value; a
    // binary frame follows them.
    const std::vector<std::string> refused{"not json",
                                           R"({"type":"interaction","node":"root/77","version":1,"action":"press"})",
                                           R"({"type":"interaction","node":"root/1","version":1,"action":"toggle"})"};
    const auto press = [](const std::string& node, std::uint64_t version) {
        return nlohmann::json{{"type", "interaction"}, {"node", node}, {"version", version}, {"action", "press"}}
            .dump();
    };
    run([&]() -> asio::awaitable<void> {
        const auto page = co_await connectPage();
        const auto body = co_await nextMessage(*page);
        // Interactions name the body version the page holds, taken from that first message.
        const auto version = body["version"].get<std::uint64_t>();
        for (const auto& message : refused) co_await page->async_write(asio::buffer(message), asio::use_awaitable);
        const std::string binary("\x01\x02");
        // Switches the stream to binary frames for one write, then back to text for the rest.
        page->binary(true);
        co_await page->async_write(asio::buffer(binary), asio::use_awaitable);
        page->text(true);

        // The connection still works: a press on the real button goes through.
        const std::string cancel =
            host->tree()
                .find([](const ui::Node& node) { return node.is<ui::kind::Button>() && node.findText("Cancel"); })
                ->path;
        // The press targets the fixture tree's Cancel button; its effect shows both in the
        // returned subtree and in the session's count.
        const std::string pressCancel = press(cancel, version);
        co_await page->async_write(asio::buffer(pressCancel), asio::use_awaitable);
        const auto next = co_await nextMessage(*page);
        EXPECT_NE(next["subtrees"].dump().find("Cancels: 1"), std::string::npos);
        EXPECT_EQ(session->cancels, 1);
    }());
    const auto messages = log->messages();
    const auto logged = [&](std::string_view text) {
        return std::ranges::any_of(messages,
                                   [&](const std::string& message) { return message.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("malformed"));
    // Each kind of refusal leaves a line naming it.
    EXPECT_TRUE(logged("binary"));
    EXPECT_TRUE(logged("unknown node"));
}

// A page, or anything that has its address, can send thousands of messages a
// second: each kind of refusal takes a line a second at most, with a count.
TEST_F(PageServerTest, AFloodOfBadPageMessagesWritesALineAKindEachSecond) {
    // 10,000 messages alternate text and binary frames, 5,000 of each.
    constexpr int flood = 10'000;
    const auto countOf = [&](std::string_view text) {
        return std::ranges::count_if(
            log->messages(), [&](const std::string& message) { return message.find(text) != std::string::npos; });
    };
    const std::string cancel =
        host->tree()
            .find([](const ui::Node& node) { return node.is<ui::kind::Button>() && node.findText("Cancel"); })
            ->path;
    run([&]() -> asio::awaitable<void> {
        const auto page = co_await connectPage();
        // version is carried forward: each press uses the version from the body update the
        // previous press brought back.
        auto version = (co_await nextMessage(*page))["version"].get<std::uint64_t>();
        const auto sendBad = [&](int count) -> asio::awaitable<void> {
            for (int message = 0; message < count; ++message) {
                // Even-numbered messages go as text and odd ones as binary frames.
                page->text(message % 2 == 0);
                co_await page->async_write(asio::buffer(std::string("not json")), asio::use_awaitable);
            }
            // The press comes after them all: once it has been taken, so have they.
            page->text(true);
            const std::string press = nlohmann::json{
                {"type", "interaction"},
                {"node", cancel},
                {"version", version},
                {"action", "press"}}.dump();
            co_await page->async_write(asio::buffer(press), asio::use_awaitable);
            version = (co_await nextMessage(*page))["version"].get<std::uint64_t>();
        };
        co_await sendBad(flood);
        EXPECT_EQ(session->cancels, 1);
        // With the clock still, each kind logs once for its first refusal and holds back its other
        // 4,999.
        EXPECT_EQ(countOf("Refused a malformed message from a page"), 1);
        EXPECT_EQ(countOf("Refused a binary message from a page"), 1);
        EXPECT_EQ(log->messages().size(), 2u);

        // After one second each kind may log again; its next line reports 5,000, the 4,999 held
        // back plus the new one.
        deadlines.advance(1s);
        co_await sendBad(2);
        EXPECT_EQ(session->cancels, 2);
        EXPECT_EQ(log->messages().size(), 4u);
        EXPECT_EQ(countOf(fmt::format("({} refusals since the last report)", flood / 2)), 2);
    }());
}

TEST_F(PageServerTest, AnOversizeMessageClosesThatPageOnly) {
    run([&]() -> asio::awaitable<void> {
        const auto page = co_await connectPage();
        const auto other = co_await connectPage();
        co_await nextMessage(*page);
        co_await nextMessage(*other);
        // 8192 bytes is twice the fixture's 4096-byte limit.
        co_await page->async_write(asio::buffer(std::string(8192, 'x')), asio::use_awaitable);
        beast::flat_buffer buffer;
        // The oversize page's next read fails as the server closes it.
        const auto [error, read] = co_await page->async_read(buffer, useTuple);
        EXPECT_TRUE(error);
        // The server drops the connection asynchronously, so the steps yield until just the other
        // page is counted.
        co_await untilTrue([&] { return server->connectionCount("popover") == 1; });

        // The remaining page still receives the change.
        session->minutes = 40;
        const auto update = co_await nextMessage(*other);
        EXPECT_NE(update["subtrees"].dump().find("40 minutes"), std::string::npos);
    }());
    // The close is logged with the word oversize.
    EXPECT_TRUE(std::ranges::any_of(
        log->messages(), [](const std::string& message) { return message.find("oversize") != std::string::npos; }));
}

TEST_F(PageServerTest, NothingIsSentWhileNoPageIsConnectedAndUnchangedBodiesAreNotResent) {
    run([&]() -> asio::awaitable<void> {
        // Changed before any page connects, so the first message the page gets is a full body
        // already showing 28 minutes.
        session->minutes = 28;
        const auto page = co_await connectPage();
        EXPECT_NE((co_await nextMessage(*page))["html"].get<std::string>().find("28 minutes"), std::string::npos);
        // A render that shows the same sends nothing; the next message is the next change.
        session->minutes = 28;
        // Gives the main actor a turn, so any message an unchanged render might send would arrive
        // before the real change.
        co_await asio::post(mainActor.context(), asio::use_awaitable);
        session->minutes = 29;
        // Only the text that changed goes, in place of the element with its node's path.
        const auto change = co_await nextMessage(*page);
        EXPECT_FALSE(change.contains("html"));
        EXPECT_EQ(change["subtrees"].size(), 1U);
        // The subtree's path is that of the tree node holding the new text; the Cancel button
        // elsewhere in the body isn't resent.
        EXPECT_EQ(change["subtrees"].at(0)["path"], host->tree().findText("29 minutes")->path);
        const auto html = change["subtrees"].at(0)["html"].get<std::string>();
        EXPECT_NE(html.find("29 minutes"), std::string::npos);
        EXPECT_EQ(html.find("Cancel"), std::string::npos);
    }());
}

TEST_F(PageServerTest, TheBootstrapFileIsTheOwnersAloneAndGoesWithTheServer) {
    const testing::TemporaryFolder folder;
    const auto file = server->writeBootstrapFile(folder.path(), "popover");
    ASSERT_TRUE(file.has_value());
    struct stat status {};
    ASSERT_EQ(stat(file->c_str(), &status), 0);
    // Masking with 0777 keeps the permission bits: read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    std::stringstream contents;
    contents << std::ifstream(*file).rdbuf();
    // The file holds the page URL, secret included.
    EXPECT_NE(contents.str().find(server->pageURL("popover")), std::string::npos);

    // Destroying the server removes the file.
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(*file));
}

}  // namespace
}  // namespace tidewell::platform
