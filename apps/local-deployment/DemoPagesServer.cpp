/*
 * Serves the demo's HTML pages on loopback: each accepted connection runs serveConnection, which
 * reads requests one by one under a deadline and answers each through respond. respond checks the
 * Host header first, then sends the request by path and method to the sign-in, onboarding or
 * blocked pages. Signing in mints a token into an app-callback link and sets a signed cookie
 * naming the user. A later onboarding POST reads that cookie back, checks the Origin, and calls
 * the completeOnboarding callback. The shared State holds the minter, clock, callback, limits,
 * listener and the port that was bound.
 */
#include "DemoPagesServer.h"

#include "DemoToken.h"
#include "ListenFailure.h"
#include "platform/async/UseTuple.h"
#include "platform/foundation/URL.h"
#include "platform/logging/RefusalLog.h"
#include "platform/net/LocalListener.h"
#include "platform/ui/HtmlElement.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

namespace tidewell::localdeployment {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Shared by the DemoPagesServer and every connection coroutine; the coroutines reach it only
// through a weak pointer taken when the listener opens.
struct DemoPagesServer::State {
    State(std::shared_ptr<const DemoTokenMinter> minterUsed, const platform::Clock& clockUsed,
          CompleteOnboarding complete, Limits limitsUsed)
        : minter(std::move(minterUsed)),
          clock(clockUsed),
          completeOnboarding(std::move(complete)),
          limits(limitsUsed) {}

    std::shared_ptr<const DemoTokenMinter> minter;
    const platform::Clock& clock;
    CompleteOnboarding completeOnboarding;
    Limits limits;
    // Stays 0 until start reads back the bound port; isOwnHost compares Host headers against it.
    std::uint16_t port = 0;
    // The listener's handler holds State only weakly, so State owning the listener makes no
    // ownership cycle.
    std::unique_ptr<platform::TcpListener> listener;
};

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// The only form posted here has no fields, so 8 KiB is ample; a longer body fails the read.
constexpr std::size_t requestBodyLimit = 8 * 1024;

// Title, head and body go in as given, so callers escape any text that comes from a request, as
// blockedPage does.
std::string page(std::string_view title, std::string_view head, std::string_view body) {
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + std::string(title) +
           "</title>" + std::string(head) +
           "<style>body{font-family:system-ui,sans-serif;max-width:34em;margin:4em auto;padding:0 1em;"
           "line-height:1.5;color:#1d2b36}h1{font-size:1.6em}</style></head><body>" +
           std::string(body) + "</body></html>\n";
}

// Parses the request target as a URL and returns the first matching item, e.g.
// "/blocked-page?domain=a.com" with "domain" gives "a.com"; a target that does not parse, or lacks
// the item, gives nullopt.
std::optional<std::string> queryItem(std::string_view target, std::string_view name) {
    auto url = platform::URL::fromString(target);
    if (!url) return std::nullopt;
    for (const platform::URLQueryItem& item : url->queryItems().value_or(std::vector<platform::URLQueryItem>{})) {
        if (item.name == name) return item.value;
    }
    return std::nullopt;
}

// The browser remembers whom it signed in as, the way the website's session
// does. The name is no secret, but it is signed, so that no other local
// program can claim to be someone; the token never goes into it.
constexpr std::string_view userCookie = "tidewell_demo_user";

// Linear search of the fixed demo users; nullptr for any subject not among them.
const DemoUser* demoUserNamed(std::string_view subject) {
    for (const DemoUser& user : demoUsers) {
        if (user.subject == subject) return &user;
    }
    return nullptr;
}

std::string userChoicePage() {
    std::string choices;
    for (const DemoUser& user : demoUsers) {
        const bool isNew = user.subject == newDemoUser.subject;
        // Each link carries the user's subject as "user", which the /desktop-auth branch of
        // respond reads back.
        choices += "<li><a href=\"/desktop-auth?user=" + std::string(user.subject) + "\">Sign in as " +
                   std::string(user.name) + "</a> — " +
                   (isNew ? "a new account that still needs its setup" : "an account that is set up, with routines") +
                   "</li>";
    }
    return page("Sign in to Tidewell", "",
                "<h1>Sign in to Tidewell</h1><p>This demo has two users. Choose whom to sign in as.</p><ul>" + choices +
                    "</ul>");
}

std::string signInPage(const DemoPagesServer::State& state, const DemoUser& user) {
    // A fresh token on every visit, minted for the current time on the server's clock.
    const std::string token = state.minter->mint(state.clock.now(), user);
    const std::string callback =
        platform::URL::fromString("tidewell://auth/callback")->replacingQueryItems({{"token", token}}).absoluteString();
    // Escaped because the callback URL is placed inside HTML attributes below.
    const std::string link = platform::ui::escapeHtml(callback);
    // The zero-second refresh sends the browser straight on to the app's callback; the link is a
    // fallback if it does not follow.
    return page("Signed in to Tidewell", "<meta http-equiv=\"refresh\" content=\"0;url=" + link + "\">",
                "<h1>You are signed in as " + std::string(user.name) +
                    "</h1><p>Your browser now hands the sign-in to Tidewell. If nothing happens, <a href=\"" + link +
                    "\">open Tidewell</a>.</p>");
}

std::optional<std::string> cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const auto end = header.find(';');
        std::string_view pair = header.substr(0, end);
        while (pair.starts_with(' ')) pair.remove_prefix(1);
        // The length check keeps pair[name.size()] in range; "name=" with nothing after it matches
        // and yields an empty value. For "a=1; tidewell_demo_user=x", the second pass trims the
        // space and returns "x".
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        if (end == std::string_view::npos) break;
        header.remove_prefix(end + 1);
    }
    return std::nullopt;
}

const DemoUser* signedInUser(const DemoPagesServer::State& state, const Request& request) {
    const auto cookie = cookieValue(request[http::field::cookie], userCookie);
    // An absent cookie, or one whose signature the minter does not accept, gives no subject; a
    // verified subject that is not a demo user also yields nullptr.
    const auto subject = cookie ? state.minter->verifiedCookie(*cookie) : std::nullopt;
    return subject ? demoUserNamed(*subject) : nullptr;
}

// Without a signed-in user it only tells the visitor to sign in, and offers no form. With one, it
// offers a form that POSTs back to /onboarding, which respond sends to its POST branch.
std::string onboardingPage(const DemoUser* user) {
    if (!user) {
        return page("Tidewell onboarding", "",
                    "<h1>Sign in first</h1><p>Sign in from Tidewell, then open this page again.</p>");
    }
    return page("Tidewell onboarding", "",
                "<h1>Welcome, " + std::string(user->name) +
                    "</h1><p>Finishing your setup gives your account its blocklists and routines. Tidewell then "
                    "asks which apps to block.</p><form method=\"post\" action=\"/onboarding\"><button "
                    "type=\"submit\">Finish setup</button></form>");
}

std::string blockedPage(std::string_view target) {
    const std::optional<std::string> domain = queryItem(target, "domain");
    // A missing or empty domain falls back to "This site"; a given one is escaped before it goes
    // into the page.
    const std::string what =
        domain && !domain->empty() ? "<strong>" + platform::ui::escapeHtml(*domain) + "</strong>" : "This site";
    return page("Blocked by Tidewell", "",
                "<h1>" + what +
                    " is blocked</h1><p>Tidewell is keeping it closed while you focus. It opens "
                    "again when your focus session or routine ends.</p>");
}

bool isOwnHost(const DemoPagesServer::State& state, std::string_view host) {
    const std::string port = std::to_string(state.port);
    return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

// A form posted from one of this server's own pages, not from another site.
bool isOwnOrigin(const DemoPagesServer::State& state, std::string_view origin) {
    return origin.starts_with("http://") && isOwnHost(state, origin.substr(7));
}

Response respond(const DemoPagesServer::State& state, const Request& request) {
    Response response;
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    // Not "no-referrer": under it a browser sends "Origin: null" with a form's POST, and the onboarding form's
    // own origin could never be told from another site's. No page here carries a secret in its address.
    response.set("Referrer-Policy", "same-origin");
    response.set("X-Content-Type-Options", "nosniff");
    // No scripts or other resources load; inline styles are allowed for page(), forms may post
    // only to this origin, and no other page may frame these.
    response.set("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");

    const std::string_view target = request.target();
    // Drops any query and fragment, so "/desktop-auth?user=x" is matched as "/desktop-auth".
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (request.count(http::field::host) > 1) {
        // Which of two counts is up to the reader; refuse rather than guess.
        response.result(http::status::bad_request);
        response.body() = page("Bad request", "", "<h1>A request names one host</h1>");
        // The connection is closed after this answer rather than kept for more requests.
        response.keep_alive(false);
    } else if (!isOwnHost(state, request[http::field::host])) {
        // A site rebound to loopback could otherwise read a minted token.
        response.result(http::status::misdirected_request);
        response.body() = page("Wrong address", "", "<h1>This server answers only to its own address</h1>");
    } else if (path == "/onboarding" && request.method() == http::verb::post) {
        const DemoUser* user = signedInUser(state, request);
        if (!isOwnOrigin(state, request[http::field::origin])) {
            response.result(http::status::forbidden);
            response.body() = page("Not allowed", "", "<h1>Only this site's own form finishes the setup</h1>");
        } else if (!user) {
            response.result(http::status::forbidden);
            response.body() = onboardingPage(nullptr);
        } else {
            // Runs the caller's callback synchronously, on the thread serving this connection,
            // before the answer is written.
            state.completeOnboarding(user->subject);
            response.body() = page("Tidewell onboarding", "",
                                   "<h1>Your setup is done</h1><p>Return to Tidewell to choose the apps to block.</p>");
        }
    } else if (request.method() != http::verb::get && request.method() != http::verb::head) {
        response.result(http::status::method_not_allowed);
        response.set(http::field::allow, "GET, HEAD");
        response.body() = page("Not allowed", "", "<h1>Only GET is served here</h1>");
    } else if (path == "/desktop-auth") {
        const std::optional<std::string> chosen = queryItem(target, "user");
        const DemoUser* user = chosen ? demoUserNamed(*chosen) : nullptr;
        // No "user" item shows the choice page; a name that is not a demo user gets 404.
        if (!chosen) {
            response.body() = userChoicePage();
        } else if (!user) {
            response.result(http::status::not_found);
            response.body() = page("No such user", "", "<h1>This demo has no such user</h1>");
        } else {
            response.body() = signInPage(state, *user);
            // HttpOnly keeps page scripts from reading the cookie, SameSite=Strict keeps other
            // sites' requests from carrying it, and Path=/ sends it to /onboarding too.
            response.set(http::field::set_cookie, std::string(userCookie) + "=" +
                                                      state.minter->signCookie(user->subject) +
                                                      "; Path=/; HttpOnly; SameSite=Strict");
        }
    } else if (path == "/onboarding") {
        response.body() = onboardingPage(signedInUser(state, request));
    } else if (path == "/blocked-page") {
        response.body() = blockedPage(target);
    } else {
        response.result(http::status::not_found);
        response.body() = page("Not found", "", "<h1>No such page</h1>");
    }
    // Content-Length is set from the full body first, so a HEAD answer reports the size a GET
    // would get before its body is cleared.
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();
    return response;
}

// No page here asks who the visitor is, so no connection is ever proven: each
// has the deadline for every request and every answer.
asio::awaitable<void> serveConnection(std::weak_ptr<DemoPagesServer::State> server, tcp::socket socket,
                                      platform::ListenerPeer peer) {
    // Locked once, so State stays alive for the whole connection; if the server has already gone,
    // the connection is dropped at once.
    const auto state = server.lock();
    if (!state) co_return;
    boost::beast::tcp_stream stream(std::move(socket));
    boost::beast::flat_buffer buffer;
    for (;;) {
        // A parser reads a single message, so each request gets a new one with its own body limit.
        http::request_parser<http::string_body> parser;
        parser.body_limit(requestBodyLimit);
        // The deadline is restarted before every read, so it covers the arrival of each whole
        // request.
        peer.expireAfter(state->limits.requestDeadline);
        auto [readError, readBytes] = co_await http::async_read(stream, buffer, parser, platform::useTuple);
        if (readError) {
            // A clean close between requests, a cancelled read, or a close partway through a
            // request are not logged as refusals; every other read error is.
            if (readError != http::error::end_of_stream && readError != asio::error::operation_aborted &&
                readError != http::error::partial_message)
                state->listener->refusals().refused("a malformed request for the demo pages");
            break;
        }
        Response response = respond(*state, parser.get());
        // A client that does not read its answer holds the connection no longer than one that does not ask.
        peer.expireAfter(state->limits.requestDeadline);
        auto [writeError, writtenBytes] = co_await http::async_write(stream, response, platform::useTuple);
        // Ends after a failed write, or when the request did not ask to keep the connection alive.
        if (writeError || !response.keep_alive()) break;
    }
    boost::system::error_code ignored;
    // Sends FIN so the client sees the end; the error is ignored because the peer may already be
    // gone.
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace

std::unique_ptr<DemoPagesServer> DemoPagesServer::start(asio::io_context& io, std::uint16_t port,
                                                        std::shared_ptr<const DemoTokenMinter> minter,
                                                        const platform::Clock& clock, platform::Logger logger,
                                                        CompleteOnboarding completeOnboarding, Limits limits,
                                                        platform::MonotonicClock& deadlines) {
    auto state = std::make_shared<State>(std::move(minter), clock, std::move(completeOnboarding), limits);
    // listeningFor is given the port and a label for it along with the opening; per the header,
    // failing to get the port throws a runtime_error naming it.
    state->listener = listeningFor(port, "the pages port", [&] {
        return platform::TcpListener::open(
            io.get_executor(), {asio::ip::address_v4::loopback(), port}, deadlines, std::move(logger),
            {.name = "the demo pages",
             .limits = {.unproven = limits.maximumConnections, .proven = 0, .proveWithin = limits.requestDeadline},
             .reuseAddress = true},
            [server = std::weak_ptr(state)](tcp::socket socket, platform::ListenerPeer peer) {
                return serveConnection(server, std::move(socket), peer);
            });
    });
    // Read back from the listener, so that a requested port 0 records the port actually chosen.
    state->port = state->listener->localEndpoint().port();
    // Built with new because the constructor is private.
    return std::unique_ptr<DemoPagesServer>(new DemoPagesServer(std::move(state)));
}

DemoPagesServer::DemoPagesServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

DemoPagesServer::~DemoPagesServer() = default;

std::uint16_t DemoPagesServer::port() const {
    return state_->port;
}

std::string DemoPagesServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

}  // namespace tidewell::localdeployment
