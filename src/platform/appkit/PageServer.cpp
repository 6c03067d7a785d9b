/*
 * Serves each window as a browser page on 127.0.0.1. The listener hands every accepted socket to a
 * PageConnection. Its coroutine reads HTTP requests, which State::respond answers, until one asks
 * for a WebSocket upgrade. From then on it is that window's page. State keeps, per window name,
 * the set of open page connections and the last body sent. When a window changes, one SentBody is
 * built and shared, and each connection's show works out its own changes from what it last shows.
 * Messages from a page go back through State::receive to the window. closePages closes every page
 * before running its callbacks.
 */
#include "platform/appkit/PageServer.h"

#include "platform/appkit/PageBodyTree.h"
#include "platform/appkit/PageMessage.h"
#include "platform/appkit/PageScript.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/async/UseTuple.h"
#include "platform/foundation/OwnedFile.h"
#include "platform/logging/RefusalLog.h"
#include "platform/net/LocalListener.h"
#include "platform/ui/HtmlPage.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace tidewell::platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

// Per-request read deadline, used only once the connection has shown the secret.
constexpr auto requestTimeout = std::chrono::seconds(30);
// A request whose header grows past 8 KiB fails to read and ends the connection.
constexpr std::size_t maximumHeaderSize = 8 * 1024;

using Request = http::request<http::empty_body>;
using Response = http::response<http::string_body>;

// Non-empty, at most 64 characters, only 'a'..'z' and '-'. So "main-window" passes, while "Main"
// and "main_2" fail. A passing name can stand in a URL path and a file name as it is.
bool isWindowName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::ranges::all_of(name, [](char character) {
        return (character >= 'a' && character <= 'z') || character == '-';
    });
}

// Served faces have plain names (letters, digits, '-', '_'), so a name stands in a path as it is.
std::string fontFileName(const std::string& face, const std::filesystem::path& file) {
    // Any extension other than ".otf" is served as ".ttf". Face "Body" with file "x.otf" becomes
    // "Body.otf", and with "x.woff" it becomes "Body.ttf".
    return face + (file.extension() == ".otf" ? ".otf" : ".ttf");
}

// Reads the whole file as bytes; nothing only when the file cannot be opened.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::ostringstream contents;
    contents << stream.rdbuf();
    return std::move(contents).str();
}

// The title appears twice, as {0} in both <title> and <h1>.
std::string messagePage(std::string_view title, std::string_view text) {
    return fmt::format(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="color-scheme" content="light dark"><title>{0}</title></head>
<body><main><h1>{0}</h1><p>{1}</p></main></body></html>
)",
                       title, text);
}

}  // namespace

class PageConnection;

// A body as sent to a window's pages, its elements found once for all of them.
struct SentBody {
    std::uint64_t version = 0;
    bool dark = false;
    PageHead head;
    std::uint64_t edit = 0;
    // Shared with the window's body, so looksLike and changesFrom can compare trees by pointer
    // rather than by content.
    std::shared_ptr<const PageBodyTree> tree;
    // The body the window wrote before, and the subtrees that turn it into this one, where it knows them.
    std::shared_ptr<const PageBodyTree> changedFrom;
    std::vector<PageSubtree> changes;

    // A new version alone is no news: the pages would show the same.
    bool looksLike(const PageBody& body) const {
        // Trees are compared by pointer: two trees with equal HTML but different objects count as
        // different.
        return tree == body.tree && dark == body.dark && head == body.head && edit == body.edit;
    }

    // The subtrees that bring a page showing `shown` to this body.
    std::vector<PageSubtree> changesFrom(const PageBodyTree& shown) const {
        // Three cases. A page already showing this tree needs nothing. One showing the tree the
        // window wrote before gets the changes computed once for every page. Any other page gets a
        // diff computed for it alone.
        if (&shown == tree.get()) return {};
        if (&shown == changedFrom.get()) return changes;
        return tree->changesFrom(shown);
    }
};

// Shared by the PageServer and every connection, which holds a strong pointer. The listener
// callback, timer and posted tasks hold weak ones, so they do nothing once the state has gone.
class PageServer::State final : public std::enable_shared_from_this<PageServer::State> {
public:
    struct Window {
        // Page pointers are raw: pageOpened inserts one and pageClosed erases it, both from the
        // connection's own coroutine while the connection is alive.
        std::shared_ptr<ServedWindow> window;
        std::set<PageConnection*> pages;
        // The body most recently sent to this window's pages, reused for a page that opens while
        // the body is unchanged.
        std::shared_ptr<const SentBody> lastSent;
        // Counts openings since start and never goes down, unlike pages.size().
        std::size_t opened = 0;
    };

    State(MainActor& actor, Logger serverLogger, Limits serverLimits)
        : mainActor(actor),
          logger(std::move(serverLogger)),
          limits(serverLimits) {}

    void listen(MonotonicClock& clock);

    void stop();
    void closePages(std::function<void()> closed);
    void windowChanged(const std::string& name);
    void pageOpened(const std::string& name, PageConnection& page);
    void pageClosed(const std::string& name, PageConnection& page);
    bool receive(const std::string& name, PageConnection& page, const PageMessage& message);
    bool copyToClipboardOfActingPage(std::string_view text);

    Response respond(const Request& request);
    Response refusal(http::status status, std::string_view title, std::string_view text) const;
    std::optional<std::string> refuseUpgrade(const Request& request, std::string& windowName) const;
    bool showsSecret(const Request& request) const { return afterSecret(request.target()).has_value(); }

    RefusalLog& refusals() { return listener->refusals(); }

    MainActor& mainActor;
    Logger logger;
    Limits limits;
    // Made once per State, so every run of the server has new page URLs.
    PageSecret secret = PageSecret::generate();
    std::unique_ptr<TcpListener> listener;
    std::uint16_t port = 0;
    std::string host;
    std::string origin;
    std::string icon;
    std::map<std::string, Window, std::less<>> windows;
    // The page whose message is being handled, while it is.
    PageConnection* actingPage = nullptr;
    // Bootstrap files written by writeBootstrapFile, deleted in stop.
    std::vector<std::filesystem::path> bootstrapFiles;
    // Set by stop and by closeEveryPage. Once set, no new page is accepted and window changes are
    // no longer sent.
    bool stopped = false;
    // Run once every page has closed as the program quits, or once the pages have had their time.
    enum class Closing { no, underWay, done } closing = Closing::no;
    std::vector<std::function<void()>> whenPagesClosed;
    std::optional<asio::steady_timer> pagesClosePatience;

private:
    void closeEveryPage();
    void pagesClosed();

    Response page(http::status status, std::string contentType, std::string body, bool cacheable) const;
    std::string contentSecurityPolicy() const;
    std::string shell(const std::string& name) const;
    std::optional<Response> asset(std::string_view path) const;
    // The part of a path after "/<secret>/", or nothing for a wrong secret.
    std::optional<std::string_view> afterSecret(std::string_view target) const;
    bool hasForeignOrigin(const Request& request) const;
};

// One browser connection: HTTP requests first, then, once upgraded, one page's WebSocket.
class PageConnection final : public std::enable_shared_from_this<PageConnection> {
public:
    PageConnection(std::shared_ptr<PageServer::State> server, tcp::socket socket, ListenerPeer peer)
        : server_(std::move(server)),
          http_(std::move(socket)),
          peer_(peer) {}

    // Serves one connection the server's listener took in, for as long as it lasts.
    static asio::awaitable<void> serve(std::weak_ptr<PageServer::State> server, tcp::socket socket, ListenerPeer peer) {
        // A connection accepted after stop, or after the state has gone, is dropped unserved.
        const auto state = server.lock();
        if (!state || state->stopped) co_return;
        const auto connection = std::make_shared<PageConnection>(state, std::move(socket), peer);
        // The connection lives in this frame until serveRequests returns. Write tasks keep it
        // alive past that through shared_from_this.
        co_await connection->serveRequests();
    }

    // Brings the page to `body`: a new page gets it whole, one that has a body
    // (or will once its earlier writes are done) only the subtrees that
    // changed. One still waiting to be written is replaced, as only the latest matters.
    void show(std::shared_ptr<const SentBody> body) {
        // The page's own change is computed against shown_. When it comes out empty, any pending
        // message is dropped too, because shown_ already matches the new body.
        pending_ = changeTo(*body);
        pendingBody_ = pending_ ? std::move(body) : nullptr;
        if (pending_) startWriting();
    }

    // Sends a message that must arrive however many bodies follow it.
    void sendEvery(std::string message) {
        // Queued messages are sent ahead of any pending body and are never replaced.
        queued_.push_back(std::move(message));
        startWriting();
    }

    // Closes the page as going away once what it is due has been written: it learns that the program quit.
    void closeAsGoingAway() {
        goingAway_ = true;
        startWriting();
    }

    PageState state;

private:
    // Reads one request after another on a kept-alive connection, with a fresh parser for each.
    asio::awaitable<void> serveRequests() {
        beast::flat_buffer buffer;
        for (;;) {
            http::request_parser<http::empty_body> parser;
            parser.header_limit(maximumHeaderSize);
            // Requests may carry no body; one that does fails to read and ends the connection.
            parser.body_limit(0);
            // Until the secret is shown the listener's deadline holds, for each request anew.
            if (peer_.isProven())
                http_.expires_after(requestTimeout);
            else
                peer_.expireAfter(server_->limits.firstRequestDeadline);
            const auto [readError, read] = co_await http::async_read(http_, buffer, parser, useTuple);
            if (readError) {
                // End of stream, cancellation, timeout and a half-read request are ordinary
                // endings and are not logged.
                if (readError != http::error::end_of_stream && readError != asio::error::operation_aborted &&
                    readError != beast::error::timeout && readError != http::error::partial_message)
                    server_->refusals().refused("a malformed page request");
                co_return;
            }
            const Request& request = parser.get();
            // Which of two Host headers counts is up to the reader; refuse rather than guess.
            if (request.count(http::field::host) > 1) {
                server_->refusals().refused("a page request with two Host headers");
                co_await writeRefusal(http::status::bad_request, "Bad request", "Tidewell could not read it.");
                co_return;
            }
            // A connection proves itself once, on its first request that carries the right secret.
            // After that the longer per-request timeout applies.
            if (!peer_.isProven() && server_->showsSecret(request)) {
                if (!peer_.prove()) {
                    // Its deadline may have closed it while the request was read.
                    if (peer_.wasClosed()) co_return;
                    server_->refusals().refused("a page connection: too many are open");
                    co_await writeRefusal(http::status::service_unavailable, "Too many connections",
                                          "Tidewell has too many pages open. Close one and try again.");
                    co_return;
                }
            }
            if (websocket::is_upgrade(request)) {
                std::string windowName;
                if (const auto refusal = server_->refuseUpgrade(request, windowName)) {
                    server_->refusals().refused("a page connection:", *refusal);
                    co_await writeRefusal(http::status::forbidden, "Refused",
                                          "This connection was refused. Open Tidewell again.");
                    co_return;
                }
                // The buffer goes along because it may already hold bytes past the upgrade
                // request.
                co_await servePage(std::move(windowName), request, std::move(buffer));
                co_return;
            }
            Response response = server_->respond(request);
            response.keep_alive(request.keep_alive());
            const auto [writeError, written] = co_await http::async_write(http_, response, useTuple);
            // Ends the connection on a failed write or when the response must close it, for
            // example when the request did not ask to keep it alive.
            if (writeError || response.need_eof()) co_return;
        }
    }

    asio::awaitable<void> servePage(std::string windowName, const Request& request, beast::flat_buffer buffer) {
        // The HTTP deadline is dropped; the WebSocket's suggested server timeouts set on the next
        // line take over.
        http_.expires_never();
        socket_.emplace(std::move(http_));
        socket_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        socket_->read_message_max(server_->limits.maximumMessageSize);
        // A body goes out in one write: split into frames, each its own step on
        // the main actor, it would wait behind whatever else the actor runs meanwhile.
        socket_->auto_fragment(false);
        const auto [acceptError] = co_await socket_->async_accept(request, useTuple);
        if (acceptError) co_return;
        // Checked again after the handshake, because stopping or closing pages may have happened
        // while it was awaited.
        if (server_->stopped || !server_->windows.contains(windowName)) co_return;

        // Registers the page and sends it the whole current body as its first message.
        server_->pageOpened(windowName, *this);
        for (;;) {
            // Each message is read into an emptied buffer, so text from an earlier message cannot
            // run into the next.
            buffer.clear();
            const auto [readError, read] = co_await socket_->async_read(buffer, useTuple);
            if (readError) {
                if (readError == websocket::error::message_too_big)
                    server_->refusals().refused("an oversize message from a page");
                break;
            }
            if (server_->stopped) break;
            // Refusals go through the refusal log: a page can send thousands a second.
            if (!socket_->got_text()) {
                server_->refusals().refused("a binary message from a page");
                continue;
            }
            const auto message = decodePageMessage(beast::buffers_to_string(buffer.data()));
            if (!message) {
                server_->refusals().refused("a malformed message from a page:", message.error());
                continue;
            }
            // Any message that decodes is passed to the window.
            server_->receive(windowName, *this, *message);
        }
        // Runs on every way out of the loop, so the window's page set never keeps a pointer to a
        // connection whose reading has ended.
        server_->pageClosed(windowName, *this);
    }

    std::optional<std::string> changeTo(const SentBody& body) const {
        // A page that has shown nothing yet gets the whole body.
        if (!shown_) return encodePageBody(body.version, body.tree->html(), body.dark, body.head, body.edit);
        const std::vector<PageSubtree> changes = body.changesFrom(*shown_->tree);
        // A page that has not heard its latest edit was taken still needs to, even with nothing else new.
        if (changes.empty() && body.dark == shown_->dark && body.head == shown_->head && body.edit == shown_->edit)
            return std::nullopt;
        // One change at the empty path replaces the whole body, so it goes as a full body rather
        // than a subtree list.
        if (changes.size() == 1 && changes.front().path.empty())
            return encodePageBody(body.version, body.tree->html(), body.dark, body.head, body.edit);
        return encodePageSubtrees(body.version, changes, body.dark, body.head, body.edit);
    }

    void startWriting() {
        // At most one write task runs at a time. Before the upgrade there is no socket, so
        // messages wait in queued_ and pending_.
        if (writing_ || !socket_) return;
        writing_ = true;
        // The write runs on the main actor's context, the same one that handles messages, window
        // changes and closing.
        asio::co_spawn(server_->mainActor.context(), write(shared_from_this()), asio::detached);
    }

    // Queued messages go before the pending body. shown_ moves forward only when the body is
    // handed to the socket, so the next changeTo diffs from what the page will then have.
    std::optional<std::string> nextMessage() {
        std::optional<std::string> message;
        if (!queued_.empty()) {
            message = std::move(queued_.front());
            queued_.pop_front();
        } else if (pending_) {
            message = std::move(pending_);
            pending_.reset();
            shown_ = std::move(pendingBody_);
        }
        return message;
    }

    static asio::awaitable<void> write(std::shared_ptr<PageConnection> self) {
        while (self->socket_) {
            const std::optional<std::string> next = self->nextMessage();
            if (!next) break;
            const std::string& message = *next;
            // Every message goes out as a text frame.
            self->socket_->text(true);
            const auto [error, written] = co_await self->socket_->async_write(asio::buffer(message), useTuple);
            if (error) break;
        }
        // The going-away close is sent only after everything due has been written, or after a
        // write has failed.
        if (self->goingAway_ && self->socket_ && self->socket_->is_open())
            co_await self->socket_->async_close(websocket::close_code::going_away, useTuple);
        // Cleared last, so a show or sendEvery that arrives during the close does not start a
        // second writer.
        self->writing_ = false;
    }

    asio::awaitable<void> writeRefusal(http::status status, std::string_view title, std::string_view text) {
        Response response = server_->refusal(status, title, text);
        // A refusal always ends the connection; every caller returns right after it.
        response.keep_alive(false);
        co_await http::async_write(http_, response, useTuple);
    }

    std::shared_ptr<PageServer::State> server_;
    beast::tcp_stream http_;
    ListenerPeer peer_;
    std::optional<websocket::stream<beast::tcp_stream>> socket_;
    std::optional<std::string> pending_;
    std::shared_ptr<const SentBody> pendingBody_;
    // What the page shows once the messages handed to the socket have arrived.
    std::shared_ptr<const SentBody> shown_;
    std::deque<std::string> queued_;
    bool writing_ = false;
    bool goingAway_ = false;
};

void PageServer::State::listen(MonotonicClock& clock) {
    // Port 0 lets the system pick a free port, read back below. weak_from_this needs the State to
    // be owned by a shared_ptr already, which start arranges before calling listen.
    listener = TcpListener::open(mainActor.context().get_executor(), {asio::ip::make_address_v4("127.0.0.1"), 0}, clock,
                                 logger,
                                 {.name = "the page server",
                                  .limits = {.unproven = limits.maximumUnprovenConnections,
                                             .proven = limits.maximumConnections,
                                             .proveWithin = limits.firstRequestDeadline}},
                                 [server = weak_from_this()](tcp::socket socket, ListenerPeer peer) {
                                     return PageConnection::serve(server, std::move(socket), peer);
                                 });
    port = listener->localEndpoint().port();
    host = fmt::format("127.0.0.1:{}", port);
    origin = "http://" + host;
}

void PageServer::State::stop() {
    // Set before the listener goes, so connection tasks still winding down see it.
    stopped = true;
    // Shuts every connection down; each one's task holds the state until it ends.
    listener.reset();
    beast::error_code ignored;
    // Windows stop calling into this state; their onChange lambdas also check stopped.
    for (auto& [name, window] : windows) window.window->onChange = nullptr;
    // Removal errors are ignored; a file that is already gone needs nothing more.
    for (const auto& file : bootstrapFiles) std::filesystem::remove(file, ignored);
}

void PageServer::State::closePages(std::function<void()> closed) {
    // After closing has finished, a new callback runs at once. While closing is under way, it
    // joins the list run at the end.
    if (closing == Closing::done) return closed();
    whenPagesClosed.push_back(std::move(closed));
    if (closing == Closing::underWay) return;
    closing = Closing::underWay;
    // After what is already on its way: a render that closed an alert reaches its pages before they close.
    mainActor.post([weakState = weak_from_this()] {
        if (const auto state = weakState.lock()) state->closeEveryPage();
    });
}

void PageServer::State::closeEveryPage() {
    // From now on no page opens and no window sends another body.
    stopped = true;
    bool anyOpen = false;
    for (auto& [name, window] : windows)
        for (PageConnection* page : window.pages) {
            page->closeAsGoingAway();
            anyOpen = true;
        }
    // With no pages open, the callbacks run straight away instead of waiting out the timer.
    if (!anyOpen) return pagesClosed();
    // A page that does not answer the close holds the quit up no longer than this.
    pagesClosePatience.emplace(mainActor.context(), std::chrono::seconds(1));
    pagesClosePatience->async_wait([weakState = weak_from_this()](const boost::system::error_code& error) {
        // When pagesClosed resets the timer, the wait is cancelled and ends with an error, so the
        // callbacks never run twice from here.
        if (const auto state = weakState.lock(); state && !error) state->pagesClosed();
    });
}

void PageServer::State::pagesClosed() {
    // Reached both from the last page closing and from the timer; only the first call runs the
    // callbacks.
    if (closing == Closing::done) return;
    closing = Closing::done;
    pagesClosePatience.reset();
    // The list is taken out before the callbacks run, so it is empty once they start.
    for (const auto& closed : std::exchange(whenPagesClosed, {})) closed();
}

namespace {

// Moves the window's body into one immutable SentBody shared by all the window's pages.
std::shared_ptr<const SentBody> sent(PageBody body) {
    return std::make_shared<const SentBody>(SentBody{body.version, body.dark, std::move(body.head), body.edit,
                                                     std::move(body.tree), std::move(body.changedFrom),
                                                     std::move(body.changes)});
}

}  // namespace

void PageServer::State::windowChanged(const std::string& name) {
    const auto found = windows.find(name);
    // With no pages open, nothing is built; pageOpened builds the body when a page arrives.
    if (found == windows.end() || found->second.pages.empty()) return;
    Window& window = found->second;
    PageBody body = window.window->body();
    // A body that would look the same as the last one sent, and differs only in version, is not
    // sent again.
    if (window.lastSent && window.lastSent->looksLike(body)) return;
    window.lastSent = sent(std::move(body));
    // Every page gets the same SentBody; each works out its own changes in show.
    for (PageConnection* page : window.pages) page->show(window.lastSent);
}

void PageServer::State::pageOpened(const std::string& name, PageConnection& page) {
    // The name is known to exist, because servePage checks it before calling.
    Window& window = windows.at(name);
    window.pages.insert(&page);
    ++window.opened;
    // The window hears of the new page before its body is taken, so anything it changes on opening
    // is part of the first body.
    window.window->pageOpened();
    PageBody body = window.window->body();
    if (!window.lastSent || !window.lastSent->looksLike(body)) window.lastSent = sent(std::move(body));
    page.show(window.lastSent);
}

void PageServer::State::pageClosed(const std::string& name, PageConnection& page) {
    const auto found = windows.find(name);
    if (found == windows.end()) return;
    found->second.pages.erase(&page);
    // Not reported while stopping, since every page is being closed then.
    if (found->second.pages.empty() && !stopped) found->second.window->allPagesClosed();
    // While closing, the last page of all to close finishes the closing without waiting for the
    // timer.
    if (closing == Closing::underWay &&
        std::ranges::all_of(windows, [](const auto& entry) { return entry.second.pages.empty(); }))
        pagesClosed();
}

bool PageServer::State::receive(const std::string& name, PageConnection& page, const PageMessage& message) {
    Window& window = windows.at(name);
    // Visibility is merged over the window's pages. With one page hidden and one visible, the
    // window is told it is visible. Dark mode and reduced motion come from the page that reported
    // last.
    if (const auto* state = std::get_if<PageState>(&message)) {
        page.state = *state;
        // Seen while any of its pages is; the preferences are the ones last reported.
        const bool anyVisible =
            std::ranges::any_of(window.pages, [](const PageConnection* open) { return open->state.visible; });
        return window.window->receive(PageState{anyVisible, state->dark, state->reduceMotion});
    }
    // Set only for the length of the window's handling, which is when copyToClipboardOfActingPage
    // can reach the page.
    actingPage = &page;
    const bool received = window.window->receive(message);
    actingPage = nullptr;
    return received;
}

bool PageServer::State::copyToClipboardOfActingPage(std::string_view text) {
    if (!actingPage) return false;
    // Goes through the queue, so a later body cannot replace it before it is sent.
    actingPage->sendEvery(encodePageClipboard(text));
    return true;
}

std::string PageServer::State::contentSecurityPolicy() const {
    // Scripts, styles and fonts come only from this origin. The only socket a page may open is to
    // this host.
    return fmt::format(
        "default-src 'none'; script-src 'self'; style-src-elem 'self'; style-src-attr 'unsafe-inline'; "
        "font-src 'self'; img-src 'self' data:; connect-src ws://{}; base-uri 'none'; form-action 'none'; "
        "frame-ancestors 'none'",
        host);
}

Response PageServer::State::page(http::status status, std::string contentType, std::string body, bool cacheable) const {
    // 11 is HTTP/1.1.
    Response response{status, 11};
    response.set(http::field::server, "Tidewell");
    response.set(http::field::content_type, std::move(contentType));
    response.set("Content-Security-Policy", contentSecurityPolicy());
    response.set("Referrer-Policy", "no-referrer");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("X-Frame-Options", "DENY");
    response.set("Cross-Origin-Resource-Policy", "same-origin");
    // Cacheable answers are assets under the per-run secret path. A year's caching therefore never
    // carries over into a run with a new secret.
    response.set(http::field::cache_control, cacheable ? "private, max-age=31536000, immutable" : "no-store");
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

Response PageServer::State::refusal(http::status status, std::string_view title, std::string_view text) const {
    return page(status, "text/html; charset=utf-8", messagePage(title, text), false);
}

std::optional<std::string_view> PageServer::State::afterSecret(std::string_view target) const {
    // "/<secret>/main/socket" gives "main/socket". A target with no slash after the secret, or
    // with a wrong secret, gives nothing.
    if (!target.starts_with('/')) return std::nullopt;
    target.remove_prefix(1);
    const auto slash = target.find('/');
    if (slash == std::string_view::npos || !secret.matches(target.substr(0, slash))) return std::nullopt;
    return target.substr(slash + 1);
}

bool PageServer::State::hasForeignOrigin(const Request& request) const {
    const auto found = request.find(http::field::origin);
    // A missing Origin passes here, as plain navigations often send none. refuseUpgrade demands
    // it.
    return found != request.end() && found->value() != origin;
}

std::optional<std::string> PageServer::State::refuseUpgrade(const Request& request, std::string& windowName) const {
    // The checks run in order, and the first one that fails names the reason logged.
    if (request[http::field::host] != host) return "a wrong Host";
    const auto found = request.find(http::field::origin);
    if (found == request.end() || found->value() != origin) return "a foreign or missing Origin";
    const auto path = afterSecret(request.target());
    if (!path) return "a wrong secret";
    const auto slash = path->find('/');
    // The rest of the path must be exactly "/socket". So "main/socket" names window "main", while
    // "main/socket/x" and "main" are refused.
    if (slash == std::string_view::npos || path->substr(slash) != "/socket") return "an unknown address";
    windowName = std::string(path->substr(0, slash));
    if (!windows.contains(windowName)) return "an unknown window";
    return std::nullopt;
}

// The asset links are relative: from "/<secret>/<name>/" they resolve to "/<secret>/assets/...",
// so the secret stays in them. The title is HTML-escaped.
std::string PageServer::State::shell(const std::string& name) const {
    return fmt::format(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="color-scheme" content="light dark">
<meta name="referrer" content="no-referrer"><title>{}</title>
<link rel="stylesheet" href="../assets/fonts.css"><link rel="stylesheet" href="../assets/style.css">
<script src="../assets/page.js" defer></script></head><body></body></html>
)",
                       ui::escapeHtml(windows.at(name).window->title()));
}

std::optional<Response> PageServer::State::asset(std::string_view path) const {
    if (path == "page.js") return page(http::status::ok, "text/javascript; charset=utf-8", pageScript(), true);
    if (path == "style.css") return page(http::status::ok, "text/css; charset=utf-8", servedStyleSheet(), true);
    if (path == "fonts.css") {
        const auto files = servedFontFiles();
        const std::string faces =
            servedFontFaces([&](const std::string& face) { return "fonts/" + fontFileName(face, files.at(face)); });
        return page(http::status::ok, "text/css; charset=utf-8", faces, true);
    }
    if (!path.starts_with("fonts/")) return std::nullopt;
    // Drops "fonts/", which is six characters.
    path.remove_prefix(6);
    // Only names built by fontFileName match, so a request path is never used to open a file.
    for (const auto& [face, file] : servedFontFiles()) {
        if (fontFileName(face, file) != path) continue;
        auto contents = readFile(file);
        if (!contents) {
            logger.error("Could not read the font file for {}", Public{face});
            return std::nullopt;
        }
        return page(http::status::ok, file.extension() == ".otf" ? "font/otf" : "font/ttf", std::move(*contents), true);
    }
    return std::nullopt;
}

// Checks run in a fixed order: Host, Origin, method, then the secret. A bad request is refused
// before any page content is built.
Response PageServer::State::respond(const Request& request) {
    // A page reached through another host name could be a rebinding site's: refuse it before anything else.
    if (request[http::field::host] != host)
        return refusal(http::status::misdirected_request, "Wrong address",
                       "This server answers only to its own address.");
    if (hasForeignOrigin(request))
        return refusal(http::status::forbidden, "Refused", "Another site may not ask Tidewell for its pages.");
    if (request.method() != http::verb::get) {
        auto response = refusal(http::status::method_not_allowed, "Not allowed", "Tidewell's pages are only read.");
        response.set(http::field::allow, "GET");
        return response;
    }
    std::string_view target = request.target();
    // Any query string is ignored when choosing what to serve.
    target = target.substr(0, target.find('?'));
    // Browsers ask for this on their own, without the secret; it shows nothing private.
    if (target == "/favicon.ico")
        return icon.empty() ? refusal(http::status::not_found, "Not found", "Tidewell has no such page.")
                            : page(http::status::ok, "image/svg+xml", icon, true);
    const auto path = afterSecret(target);
    if (!path) {
        refusals().refused("a page request with a wrong or missing secret");
        return refusal(http::status::forbidden, "This Tidewell page has expired",
                       "Open Tidewell again to get a new window.");
    }
    if (path->starts_with("assets/")) {
        // An unknown asset falls through to the 404 at the end.
        if (auto response = asset(path->substr(7))) return std::move(*response);
    } else if (path->ends_with('/')) {
        // "main/" names window "main".
        const std::string name(path->substr(0, path->size() - 1));
        if (windows.contains(name)) return page(http::status::ok, "text/html; charset=utf-8", shell(name), false);
    }
    return refusal(http::status::not_found, "Not found", "Tidewell has no such page.");
}

std::unique_ptr<PageServer> PageServer::start(MainActor& mainActor, Logger logger, Limits limits,
                                              MonotonicClock& clock) {
    // Made shared before listen, which needs weak_from_this.
    auto state = std::make_shared<State>(mainActor, std::move(logger), limits);
    state->listen(clock);
    return std::unique_ptr<PageServer>(new PageServer(std::move(state)));
}

PageServer::~PageServer() {
    state_->stop();
}

void PageServer::serve(std::string name, std::shared_ptr<ServedWindow> window) {
    if (!isWindowName(name)) throw std::invalid_argument("a served window's name is lowercase letters and dashes");
    // The callback holds the state weakly and by name, so a window that outlives the server calls
    // nothing.
    window->onChange = [weakState = std::weak_ptr(state_), name] {
        if (const auto state = weakState.lock(); state && !state->stopped) state->windowChanged(name);
    };
    state_->windows[name] = State::Window{std::move(window), {}, {}, 0};
}

void PageServer::setIcon(std::string svg) {
    state_->icon = std::move(svg);
}

std::uint16_t PageServer::port() const {
    return state_->port;
}

std::string PageServer::pageURL(std::string_view name) const {
    return fmt::format("{}/{}/{}/", state_->origin, state_->secret.text(), name);
}

std::expected<std::filesystem::path, StorageError> PageServer::writeBootstrapFile(
    const std::filesystem::path& runtimeFolder, std::string_view name) {
    const OwnedFile file(runtimeFolder / (std::string(name) + ".html"));
    // Escaped because the URL goes into an attribute twice.
    const std::string url = ui::escapeHtml(pageURL(name));
    const std::string contents = fmt::format(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="referrer" content="no-referrer">
<meta http-equiv="refresh" content="0;url={0}"><title>Tidewell</title></head>
<body><p><a href="{0}">Open Tidewell</a></p></body></html>
)",
                                             url);
    if (auto written = file.write(contents); !written) return std::unexpected(written.error());
    // Recorded only after a successful write, for stop to remove.
    state_->bootstrapFiles.push_back(file.path());
    return file.path();
}

bool PageServer::copyToClipboardOfActingPage(std::string_view text) {
    return state_->copyToClipboardOfActingPage(text);
}

std::size_t PageServer::pagesOpened(std::string_view name) const {
    const auto found = state_->windows.find(name);
    // An unknown name counts as zero, here and in connectionCount.
    return found == state_->windows.end() ? 0 : found->second.opened;
}

std::size_t PageServer::connectionCount(std::string_view name) const {
    const auto found = state_->windows.find(name);
    return found == state_->windows.end() ? 0 : found->second.pages.size();
}

void PageServer::closePages(std::function<void()> closed) {
    state_->closePages(std::move(closed));
}

std::size_t PageServer::connectionCount() const {
    std::size_t count = 0;
    // Sums the open pages of every window.
    for (const auto& [name, window] : state_->windows) count += window.pages.size();
    return count;
}

}  // namespace tidewell::platform
