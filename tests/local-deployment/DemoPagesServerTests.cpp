#include "DemoDay.h"
#include "DemoPagesServer.h"
#include "DemoToken.h"
#include "RawExchange.h"
#include "account/AuthCallbackParser.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"

#include "support/SettledSocket.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace tidewell::localdeployment {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace http = boost::beast::http;

// Every minted token names this issuer, and the first sign-in test checks the parsed token against
// it.
constexpr auto issuer = "https://demo-issuer.tidewell.test";

// Each test gets a fresh server, and every request goes through `request`, which opens a new
// connection, sends one request and waits for the whole response.
class DemoPagesServerTest : public ::testing::Test {
protected:
    DemoPagesServerTest() {
        // Port 0 lets the OS choose a free port, so the port in use is always read back through
        // port().
        server = DemoPagesServer::start(io, 0, minter, clock, platform::Logger("test", "DemoPages", log),
                                        [this](std::string_view subject) { completed.emplace_back(subject); });
        // All of the server's work runs here; run() keeps going while the server has work pending,
        // so only the destructor's stop() ends it.
        thread = std::thread([this] { io.run(); });
    }

    ~DemoPagesServerTest() override {
        // Stopped before the join, or join would wait on a thread still serving.
        io.stop();
        thread.join();
    }

    std::string ownHost() const { return "127.0.0.1:" + std::to_string(server->port()); }

    http::response<http::string_body> request(http::verb method, const std::string& target,
                                              std::optional<std::string> host = std::nullopt,
                                              std::map<http::field, std::string> headers = {}) {
        // A context of its own, so these blocking calls never touch `io`, which the server's
        // thread is running.
        boost::asio::io_context clientIo;
        boost::asio::ip::tcp::socket socket(clientIo);
        socket.connect({boost::asio::ip::address_v4::loopback(), server->port()});
        http::request<http::string_body> request(method, target, 11);
        // A given host replaces the default even when it is empty, which sends an empty Host
        // header for the refusal test.
        request.set(http::field::host, host.value_or(ownHost()));
        for (const auto& [field, value] : headers) request.set(field, value);
        // Sets Content-Length, which is 0 for these bodiless requests, so the server knows where
        // each request ends.
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        // Blocks until the response is complete; a server that never answered would hang the test
        // here.
        http::read(socket, buffer, response);
        return response;
    }

    // Tokens take their times from this clock: an expiry of demoDayStart + 8h, and an "iat" of
    // demoDayStart floored to seconds.
    platform::ManualClock clock{demoDayStart};
    // Also signs the onboarding cookies; a second minter with the same issuer signs in a way this
    // server refuses.
    std::shared_ptr<const DemoTokenMinter> minter = std::make_shared<DemoTokenMinter>(issuer);
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    boost::asio::io_context io;
    // Declared after `io`, so it is destroyed before the context it was started on.
    std::unique_ptr<DemoPagesServer> server;
    std::thread thread;
    // Touched on the server's thread; read once a response has come.
    std::vector<std::string> completed;
};

// The page's link, with the HTML escapes of an attribute undone.
std::string callbackLink(const std::string& page) {
    std::smatch link;
    EXPECT_TRUE(std::regex_search(page, link, std::regex("href=\"(tidewell://[^\"]*)\""))) << page;
    // Undoes only &amp;, e.g. "token=a&amp;b" becomes "token=a&b", which is all the escaping a
    // query link needs here.
    return std::regex_replace(link[1].str(), std::regex("&amp;"), "&");
}

TEST_F(DemoPagesServerTest, SignInSendsTheBrowserToTheCallbackWithATokenTheAppAccepts) {
    const auto response = request(http::verb::get, "/desktop-auth?user=demo-user");

    ASSERT_EQ(response.result(), http::status::ok);
    EXPECT_THAT(response[http::field::content_type], HasSubstr("text/html"));
    EXPECT_EQ(response[http::field::cache_control], "no-store");
    // Checked before the meta refresh, so the link and the redirect both carry the same callback.
    const std::string callback = callbackLink(response.body());
    EXPECT_THAT(response.body(), HasSubstr("http-equiv=\"refresh\" content=\"0;url=tidewell://auth/callback?token="));

    auto token = AuthCallbackParser::parse(*platform::URL::fromString(callback));
    ASSERT_TRUE(token.has_value()) << callback;
    EXPECT_TRUE(issuerMatches(*token, platform::URL::fromString(issuer)));
    EXPECT_EQ(token->userInfo.subject, "demo-user");
    // The token expires eight hours after the clock's time when it was minted.
    EXPECT_EQ(token->expiresAt, std::chrono::time_point_cast<platform::Instant::duration>(demoDayStart + 8h));
    const auto issuedAt = std::ranges::find(token->claims, "iat", &AuthTokenClaim::key);
    ASSERT_NE(issuedAt, token->claims.end());
    EXPECT_EQ(issuedAt->value,
              std::to_string(std::chrono::floor<std::chrono::seconds>(demoDayStart).time_since_epoch().count()));
    // Three base64url segments, the last exactly 43 characters long, which is 32 bytes unpadded.
    EXPECT_THAT(token->rawValue, ::testing::MatchesRegex("[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]{43}"));
}

TEST_F(DemoPagesServerTest, EachSignInMintsATokenForItsOwnTime) {
    const std::string first = callbackLink(request(http::verb::get, "/desktop-auth?user=demo-user").body());
    // Moving the clock an hour on moves the second token's expiry to demoDayStart + 9h, so each
    // token is minted at its own request and not cached.
    clock.advance(1h);
    const std::string second = callbackLink(request(http::verb::get, "/desktop-auth?user=demo-user").body());

    EXPECT_EQ(AuthCallbackParser::parse(*platform::URL::fromString(second))->expiresAt,
              std::chrono::time_point_cast<platform::Instant::duration>(demoDayStart + 9h));
    EXPECT_NE(first, second);
}

// `shows` must appear in the page and `neverShows` must not; `description` names the generated
// test.
struct BlockedPageCase {
    std::string description;
    std::string target;
    std::string shows;
    std::string neverShows;
};

class DemoBlockedPageTest : public DemoPagesServerTest, public ::testing::WithParamInterface<BlockedPageCase> {};

// Each domain is percent-decoded and then HTML-escaped, e.g. %3Cscript%3E becomes &lt;script&gt;.
// In the last case the url value carries its own domain=b.example, which must neither be taken as
// the domain nor appear in the page.
const BlockedPageCase blockedPageCases[] = {
    {"NamesTheDomain", "/blocked-page?type=focus&domain=news.ycombinator.com",
     "<strong>news.ycombinator.com</strong> is blocked", "This site"},
    {"EscapesMarkupInTheDomain", "/blocked-page?type=focus&domain=%3Cscript%3Ealert(1)%3C%2Fscript%3E.example",
     "<strong>&lt;script&gt;alert(1)&lt;/script&gt;.example</strong>", "<script>"},
    {"EscapesQuotesAndAmpersands", "/blocked-page?domain=a%22b%26c", "a&quot;b&amp;c", "a\"b"},
    {"WithoutADomainNamesNoSite", "/blocked-page?type=focus", "This site is blocked", "<strong>"},
    {"WithAnEmptyQuery", "/blocked-page?#top", "This site is blocked", "<strong>"},
    {"WithTheAddressATabWasOn", "/blocked-page?type=focus&domain=a.example&url=http://a.example/x?domain=b.example&y",
     "<strong>a.example</strong> is blocked", "b.example"},
};

TEST_P(DemoBlockedPageTest, ShowsWhatIsBlocked) {
    const auto response = request(http::verb::get, GetParam().target);

    ASSERT_EQ(response.result(), http::status::ok);
    EXPECT_THAT(response.body(), HasSubstr(GetParam().shows));
    EXPECT_THAT(response.body(), Not(HasSubstr(GetParam().neverShows)));
    // Every blocked page, whatever its query, must forbid all loaded content by default.
    EXPECT_THAT(response["Content-Security-Policy"], HasSubstr("default-src 'none'"));
}

// gtest uses each description as a test name, so descriptions must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BlockedPage, DemoBlockedPageTest, ::testing::ValuesIn(blockedPageCases),
                         [](const auto& testCase) { return testCase.param.description; });

TEST_F(DemoPagesServerTest, AnswersOtherPathsAndMethodsWithErrors) {
    // Only the exact paths are served; a longer one gets 404 like any other path.
    EXPECT_EQ(request(http::verb::get, "/desktop-auth/extra").result(), http::status::not_found);
    EXPECT_EQ(request(http::verb::get, "/").result(), http::status::not_found);
    const auto post = request(http::verb::post, "/desktop-auth");
    // The wrong method is refused before any token is minted, so the body holds no callback link.
    EXPECT_EQ(post.result(), http::status::method_not_allowed);
    EXPECT_THAT(post.body(), Not(HasSubstr("tidewell://")));
}

// Both loopback names with the right port are served. A foreign name on the right port, a name
// without the port and an empty Host all get 421 and no token.
TEST_F(DemoPagesServerTest, MintsTokensOnlyForRequestsAddressedToItself) {
    const std::string port = std::to_string(server->port());
    for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port})
        EXPECT_EQ(request(http::verb::get, "/desktop-auth?user=demo-user", host).result(), http::status::ok) << host;
    for (const std::string& host : {std::string("rebound.example:") + port, std::string("127.0.0.1"), std::string()}) {
        const auto response = request(http::verb::get, "/desktop-auth?user=demo-user", host);
        EXPECT_EQ(response.result(), http::status::misdirected_request) << host;
        EXPECT_THAT(response.body(), Not(HasSubstr("tidewell://"))) << host;
    }
}

TEST_F(DemoPagesServerTest, TheSignInPageOffersEachDemoUserAndSignsInTheOneChosen) {
    const auto choice = request(http::verb::get, "/desktop-auth");
    ASSERT_EQ(choice.result(), http::status::ok);
    EXPECT_THAT(choice.body(), Not(HasSubstr("tidewell://")));
    EXPECT_THAT(choice.body(), HasSubstr("href=\"/desktop-auth?user=demo-user\">Sign in as Demo User"));
    EXPECT_THAT(choice.body(), HasSubstr("href=\"/desktop-auth?user=new-user\">Sign in as New User"));

    const auto signedIn = request(http::verb::get, "/desktop-auth?user=new-user");
    const auto token = AuthCallbackParser::parse(*platform::URL::fromString(callbackLink(signedIn.body())));
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->userInfo.subject, "new-user");
    // The "." after the name shows the cookie value carries more than the user's name, which the
    // onboarding test relies on.
    EXPECT_THAT(signedIn[http::field::set_cookie], HasSubstr("tidewell_demo_user=new-user."));
    EXPECT_THAT(signedIn[http::field::set_cookie], HasSubstr("; HttpOnly; SameSite=Strict"));

    // A user outside the list gets 404 and no link, not a token for an arbitrary subject.
    const auto unknown = request(http::verb::get, "/desktop-auth?user=someone");
    EXPECT_EQ(unknown.result(), http::status::not_found);
    EXPECT_THAT(unknown.body(), Not(HasSubstr("tidewell://")));
}

TEST_F(DemoPagesServerTest, ARequestNamingTwoHostsIsRefused) {
    // Sent raw, because http::request::set would keep only one Host field.
    const std::string response =
        exchange(server->port(), "GET /desktop-auth?user=demo-user HTTP/1.1\r\nHost: " + ownHost() +
                                     "\r\nHost: rebound.example\r\n\r\n");
    EXPECT_TRUE(response.starts_with("HTTP/1.1 400 Bad Request")) << response;
    EXPECT_THAT(response, Not(HasSubstr("tidewell://")));
}

// Anyone on the machine can reach the port. Each request, and each answer,
// has the deadline, kept here on a virtual clock by a server on this thread.
TEST_F(DemoPagesServerTest, SilentSlowAndSurplusConnectionsAreClosed) {
    // Made before the server's context, so it outlives the tasks that wait on it.
    platform::VirtualMonotonicClock deadlines;
    // This context has no thread of its own, so the server behind `hurried` only moves when
    // `settled` is called with it here.
    boost::asio::io_context hurriedIo;
    const auto hurried = DemoPagesServer::start(
        hurriedIo, 0, minter, clock, platform::Logger("test", "DemoPages", log), [](std::string_view) {},
        {.requestDeadline = 5s}, deadlines);
    const std::string request =
        "GET /blocked-page HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(hurried->port()) + "\r\n\r\n";
    const auto settled = [&](boost::asio::ip::tcp::socket& socket) {
        return testing::heardOnceSettled(hurriedIo, socket);
    };
    // What each client sends at once; each is answered until the deadline, which a request answered renews.
    for (const std::string& sent : {std::string(), std::string("GET /desktop-auth HTTP/1.1\r\nHo"), request}) {
        boost::asio::ip::tcp::socket socket(hurriedIo);
        socket.connect({boost::asio::ip::address_v4::loopback(), hurried->port()});
        settled(socket);
        deadlines.advance(4s);
        boost::asio::write(socket, boost::asio::buffer(sent));
        const auto answer = settled(socket);
        EXPECT_FALSE(answer.ended) << sent;
        EXPECT_EQ(answer.text.starts_with("HTTP/1.1 200 OK"), sent == request) << sent;
        // The deadline is 5s. The whole request is answered at 4s, which renews it to 9s, so the
        // test advances 4s+1s-1ns and stays open; the others still end at 5s, so it advances
        // 1s-1ns. In each case one more nanosecond closes the connection.
        const auto renewedAt = sent == request ? 4s : 0s;
        deadlines.advance(renewedAt + 1s - 1ns);
        EXPECT_FALSE(settled(socket).ended) << sent << ": closed before its deadline";
        deadlines.advance(1ns);
        const auto last = settled(socket);
        EXPECT_TRUE(last.ended) << sent;
        // The close writes nothing, so a partial request gets no error response.
        EXPECT_EQ(last.text, "") << sent;
    }

    // Runs on the fixture's `io`, whose thread serves it, so the blocking reads below can wait on
    // it.
    const auto crowded = DemoPagesServer::start(io, 0, minter, clock, platform::Logger("test", "DemoPages", log),
                                                [](std::string_view) {}, {.maximumConnections = 4});
    boost::asio::io_context clientIo;
    std::vector<boost::asio::ip::tcp::socket> held;
    // Six connections against a cap of four, so the server has to drop two to admit the last two.
    for (int connection = 0; connection < 6; ++connection) {
        held.emplace_back(clientIo).connect({boost::asio::ip::address_v4::loopback(), crowded->port()});
    }
    // The two oldest made room for the newest.
    for (int oldest = 0; oldest < 2; ++oldest) {
        char byte = 0;
        boost::system::error_code error;
        held[oldest].read_some(boost::asio::buffer(&byte, 1), error);
        EXPECT_EQ(error, boost::asio::error::eof) << oldest;
    }
    // A seventh connection is still served, because the cap drops the oldest connections and never
    // refuses new ones; Connection: close lets the exchange end.
    const std::string answered =
        exchange(crowded->port(), "GET /blocked-page HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(crowded->port()) +
                                      "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answered.starts_with("HTTP/1.1 200 OK")) << answered;
}

// `completed` lists the subjects the callback must receive for this post, and is empty whenever it
// is refused.
struct OnboardingPostCase {
    std::string description;
    std::map<http::field, std::string> headers;
    http::status status;
    std::vector<std::string> completed;
};

TEST_F(DemoPagesServerTest, OnlyTheSiteOwnFormFinishesTheSignedInUsersSetup) {
    // The Origin a browser sends for a page served from this host, matched exactly.
    const std::string origin = "http://" + ownHost();
    const std::string signedIn = "tidewell_demo_user=" + minter->signCookie("new-user");
    const std::string otherRun = "tidewell_demo_user=" + DemoTokenMinter(issuer).signCookie("new-user");
    // Only the first case completes: a matching Origin and a cookie signed by this minter for a
    // known user, found among other cookies.
    const OnboardingPostCase cases[] = {
        {"own form",
         {{http::field::origin, origin}, {http::field::cookie, "a=b; " + signedIn}},
         http::status::ok,
         {"new-user"}},
        {"another site",
         {{http::field::origin, "http://evil.example"}, {http::field::cookie, signedIn}},
         http::status::forbidden,
         {}},
        {"no origin", {{http::field::cookie, signedIn}}, http::status::forbidden, {}},
        {"nobody signed in", {{http::field::origin, origin}}, http::status::forbidden, {}},
        {"an unsigned name",
         {{http::field::origin, origin}, {http::field::cookie, "tidewell_demo_user=new-user"}},
         http::status::forbidden,
         {}},
        {"another run's signature",
         {{http::field::origin, origin}, {http::field::cookie, otherRun}},
         http::status::forbidden,
         {}},
        {"unknown user",
         {{http::field::origin, origin}, {http::field::cookie, "tidewell_demo_user=" + minter->signCookie("x")}},
         http::status::forbidden,
         {}},
    };
    for (const auto& testCase : cases) {
        // Cleared for each case so that what is compared is only what this post caused; the
        // server's thread appended it before the response came.
        completed.clear();
        const auto response = request(http::verb::post, "/onboarding", std::nullopt, testCase.headers);
        EXPECT_EQ(response.result(), testCase.status) << testCase.description;
        EXPECT_EQ(completed, testCase.completed) << testCase.description;
    }
    // The GET with the same cookie greets that user and shows a form that posts back to the same
    // path.
    const auto page = request(http::verb::get, "/onboarding", std::nullopt, {{http::field::cookie, signedIn}});
    EXPECT_THAT(page.body(), HasSubstr("Welcome, New User"));
    EXPECT_THAT(page.body(), HasSubstr("<form method=\"post\" action=\"/onboarding\">"));
}

// The form as a browser posts it: what a browser puts in Origin follows the page's referrer policy.
TEST_F(DemoPagesServerTest, TheOnboardingFormFinishesTheSetupWhenABrowserPostsIt) {
    // Skipped with the reason given, so a machine without Chromium passes rather than fails.
    if (const auto missing = testing::chromiumMissing()) GTEST_SKIP() << *missing;
    boost::asio::io_context browserIo;
    testing::HeadlessChromium browser(browserIo);
    const std::string site = "http://" + ownHost();
    boost::asio::co_spawn(
        browserIo,
        [&]() -> boost::asio::awaitable<void> {
            // Choosing the user on the sign-in page is what tells the site who is signed in.
            co_await browser.open(site + "/desktop-auth?user=new-user");
            // Opened after the sign-in, so the cookie that the sign-in page set goes with this
            // request.
            testing::BrowserTab onboarding = co_await browser.open(site + "/onboarding");
            co_await onboarding.waitFor("document.body.innerText.includes('Welcome, New User')");
            co_await onboarding.click("button[type=submit]");
            co_await onboarding.waitFor("document.body.innerText.includes('Your setup is done')");
        },
        [](std::exception_ptr failure) {
            if (failure) std::rethrow_exception(failure);
        });
    browserIo.run();
    // The browser's own post, with whatever Origin it chose, has to finish the setup exactly once.
    EXPECT_EQ(completed, std::vector<std::string>{"new-user"});
}

}  // namespace
}  // namespace tidewell::localdeployment
