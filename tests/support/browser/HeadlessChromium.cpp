/*
 * Starts Chromium with its DevTools protocol carried over two pipes, and drives it by sending each
 * command as JSON ended by a NUL byte, then reading messages until the reply with the same id
 * arrives or the browser's deadline passes. A HeadlessChromium owns the process, the two pipe ends
 * this side keeps, and the profile folder when it made that folder itself. A BrowserTab holds a
 * pointer back to its browser plus the target and session ids, so each tab command goes through
 * the browser's one call with the session id attached. Page actions are built from
 * Runtime.evaluate, Input, Page and Emulation commands, and waits are promises that the page
 * itself resolves or rejects.
 */
#include "support/browser/HeadlessChromium.h"

#include "platform/foundation/Base64.h"

#include <fcntl.h>
#include <unistd.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

namespace tidewell::testing {

namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using nlohmann::json;

// Returns (error, results) rather than throwing, so the timer that loses its race to a reply can
// be cancelled without an exception.
constexpr auto useTuple = asio::as_tuple(asio::use_awaitable);

// ends[0] reads and ends[1] writes, as pipe2 gives them; both are opened close-on-exec.
std::array<int, 2> pipeOrThrow() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("no pipe for Chromium");
    return ends;
}

// The random_device number keeps browsers started side by side out of each other's profiles;
// create_directories throws if the folder cannot be made.
std::filesystem::path freshProfile() {
    std::random_device random;
    const auto folder = std::filesystem::temp_directory_path() / ("tidewell-chromium-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder;
}

// A JSON string is also a JavaScript string literal, so text is pasted into scripts quoted and
// escaped: a"b becomes "a\"b".
std::string jsString(const std::string& text) {
    return json(text).dump();
}

// Re-checks the condition on every change of the document and every scroll. The page's own deadline is a little
// inside the call's, so a condition that never holds is reported as such rather than as a silent browser.
std::string waitScript(const std::string& condition, std::chrono::milliseconds deadline) {
    // The condition is pasted in as raw JavaScript, and a condition that throws counts as false,
    // so waiting on an element that does not exist yet just keeps waiting. With the default 60000
    // ms deadline, the page rejects at 45000 ms, leaving 15000 ms for that rejection to come back
    // before the call's own timer fires.
    return "new Promise((resolve, reject) => {"
           "  const holds = () => { try { return Boolean(" +
           condition +
           "); } catch { return false; } };"
           "  if (holds()) return resolve(true);"
           "  const check = () => { if (holds()) { observer.disconnect(); resolve(true); } };"
           "  const observer = new MutationObserver(check);"
           "  observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});"
           // Loading ends, fonts arrive, and transitions finish, without touching the DOM.
           "  document.addEventListener('readystatechange', check);"
           "  document.fonts.addEventListener('loadingdone', check);"
           "  document.fonts.addEventListener('loadingerror', check);"
           "  for (const type of ['transitionend', 'transitioncancel']) document.addEventListener(type, check, true);"
           // Scrolling moves what is in view without touching the DOM either.
           "  for (const type of ['scroll', 'scrollend']) document.addEventListener(type, check, true);"
           "  setTimeout(() => { observer.disconnect(); holds() ? resolve(true) : reject(new Error("
           "    'still false: ' + " +
           jsString(condition) + ")); }, " + std::to_string(deadline.count() * 3 / 4) +
           ");"
           "})";
}

// Matches the evaluation errors raised when the page's script context is replaced or gone. waitFor
// retries only on these.
bool contextWentAway(const std::string& message) {
    return message.find("context was destroyed") != std::string::npos ||
           message.find("Cannot find context") != std::string::npos ||
           message.find("navigated or closed") != std::string::npos;
}

}  // namespace

// Default options: a fresh profile, --disable-extensions, and the test's own environment.
HeadlessChromium::HeadlessChromium(asio::io_context& context) : HeadlessChromium(context, Options{}) {}

HeadlessChromium::HeadlessChromium(asio::io_context& context, Options options)
    : context_(context),
      profile_(options.profile.empty() ? freshProfile() : options.profile),
      ownsProfile_(options.profile.empty()),
      toBrowser_(context),
      fromBrowser_(context) {
    const auto commands = pipeOrThrow();
    const auto replies = pipeOrThrow();
    ChromiumProcess::Options process;
    process.profile = profile_;
    process.arguments = {"--remote-debugging-pipe", "--hide-scrollbars", "--force-device-scale-factor=1"};
    process.arguments.insert(process.arguments.end(), options.arguments.begin(), options.arguments.end());
    process.arguments.emplace_back("about:blank");
    process.environment = std::move(options.environment);
    // The child gets the read end of the command pipe and the write end of the reply pipe, and
    // this process keeps the other two ends.
    process.debuggingPipe = std::pair{commands[0], replies[1]};
    try {
        process_ = std::make_unique<ChromiumProcess>(process);
    } catch (...) {
        // No descriptor object owns the ends yet, so all four are closed here before rethrowing.
        for (const int end : {commands[0], commands[1], replies[0], replies[1]}) close(end);
        throw;
    }
    // The child has its own copies by now. Closing this process's copies means reads on the reply
    // pipe see end of file once Chromium exits, rather than waiting for ever.
    close(commands[0]);
    close(replies[1]);
    // From here the stream_descriptors own the two ends and close them when destroyed.
    toBrowser_.assign(commands[1]);
    fromBrowser_.assign(replies[0]);
}

HeadlessChromium::~HeadlessChromium() {
    // Errors are ignored, since a destructor must not throw. The profile is removed only after
    // process_ is reset, and only if this object created it.
    boost::system::error_code ignored;
    toBrowser_.close(ignored);
    fromBrowser_.close(ignored);
    process_.reset();
    if (ownsProfile_) std::filesystem::remove_all(profile_, ignored);
}

// Ids start at 1 and increase by one per command, so each reply can be matched to its command. The
// trailing NUL is the message boundary that readReply splits on.
asio::awaitable<json> HeadlessChromium::call(std::string method, json params, std::string sessionId) {
    const std::int64_t id = nextId_++;
    json command{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) command["sessionId"] = std::move(sessionId);
    std::string text = command.dump();
    text.push_back('\0');
    co_await asio::async_write(toBrowser_, asio::buffer(text), asio::use_awaitable);

    asio::steady_timer timer(context_, deadline);
    // Whichever of the reply and the timer finishes first wins, and the other is cancelled.
    auto outcome = co_await (readReply(id) || timer.async_wait(useTuple));
    // Index 1 means the timer finished before any reply.
    if (outcome.index() == 1) throw std::runtime_error("Chromium did not answer " + method);
    json reply = std::get<0>(std::move(outcome));
    if (reply.contains("error")) throw std::runtime_error(method + ": " + reply["error"].value("message", "failed"));
    // A command that returns no result yields an empty object rather than null.
    co_return reply.value("result", json::object());
}

asio::awaitable<json> HeadlessChromium::readReply(std::int64_t id) {
    for (;;) {
        // async_read_until may read past the NUL. The extra bytes stay in incoming_ for the next
        // read, and length counts the NUL, so only length - 1 characters are the message.
        const std::size_t length = co_await asio::async_read_until(fromBrowser_, incoming_, '\0', asio::use_awaitable);
        std::string text(asio::buffers_begin(incoming_.data()),
                         asio::buffers_begin(incoming_.data()) + static_cast<std::ptrdiff_t>(length - 1));
        incoming_.consume(length);
        // With exceptions off, a message that fails to parse is not an object and is skipped.
        json message = json::parse(text, nullptr, false);
        // Events and others' replies pass by: calls go one at a time.
        if (message.is_object() && message.value("id", std::int64_t{-1}) == id) co_return message;
    }
}

asio::awaitable<BrowserTab> HeadlessChromium::open(std::string url) {
    json blank{{"url", "about:blank"}};
    // The tab is created blank first, so navigate can wait for its location to leave about:blank.
    const json target = co_await call("Target.createTarget", std::move(blank));
    const std::string targetId = target.at("targetId");
    json attach{{"targetId", targetId}, {"flatten", true}};
    // flatten puts the session's messages on this same pipe, addressed by the sessionId field.
    const json attached = co_await call("Target.attachToTarget", std::move(attach));
    BrowserTab tab(*this, targetId, attached.at("sessionId"));
    co_await tab.navigate(std::move(url));
    co_return tab;
}

asio::awaitable<json> BrowserTab::call(std::string method, json params) {
    co_return co_await browser_->call(std::move(method), std::move(params), sessionId_);
}

// awaitPromise makes a promise settle before the reply comes; returnByValue sends the value back
// as JSON. An undefined result comes back as null. A thrown exception becomes a runtime_error
// carrying its description, or else its text.
asio::awaitable<json> BrowserTab::evaluate(std::string expression) {
    json script{{"expression", std::move(expression)}, {"awaitPromise", true}, {"returnByValue", true}};
    const json result = co_await call("Runtime.evaluate", std::move(script));
    if (result.contains("exceptionDetails")) {
        const auto& details = result["exceptionDetails"];
        const json exception = details.value("exception", json::object());
        throw std::runtime_error(exception.value("description", details.value("text", "script failed")));
    }
    co_return result.at("result").value("value", json());
}

asio::awaitable<void> BrowserTab::waitFor(std::string condition) {
    // giveUp is fixed once, so retries after navigations share a single deadline rather than each
    // getting a new one.
    const auto giveUp = std::chrono::steady_clock::now() + browser_->deadline;
    for (;;) {
        try {
            co_await evaluate(waitScript(condition, browser_->deadline));
            co_return;
        } catch (const std::runtime_error& error) {
            // A navigation replaced the document mid-wait: ask the new one.
            if (!contextWentAway(error.what()) || std::chrono::steady_clock::now() > giveUp) throw;
        }
    }
}

asio::awaitable<void> BrowserTab::navigate(std::string url) {
    // Page.enable is sent before navigating, on every navigation.
    co_await call("Page.enable");
    json page{{"url", std::move(url)}};
    co_await call("Page.navigate", std::move(page));
    co_await waitFor("document.readyState === 'complete' && location.href !== 'about:blank'");
}

asio::awaitable<void> BrowserTab::waitUntilSettled() {
    // A font that arrives late changes the width of every text set in it.
    co_await waitFor(
        "document.fonts.status === 'loaded' && "
        "document.getAnimations().every(a => !(a instanceof CSSTransition) || a.playState !== 'running')");
}

asio::awaitable<void> BrowserTab::click(std::string selector) {
    co_await waitUntilSettled();
    // The element is scrolled to the middle of the view first, so its box is in view coordinates,
    // which is what mouse events take. For example, left 100, width 40, top 20 and height 10 give
    // the point (120, 25).
    const json point = co_await evaluate("(() => { const element = document.querySelector(" + jsString(selector) +
                                         "); if (!element) throw new Error('nothing matches ' + " + jsString(selector) +
                                         "); element.scrollIntoView({block: 'center'});"
                                         " const box = element.getBoundingClientRect();"
                                         " return {x: box.left + box.width / 2, y: box.top + box.height / 2}; })()");
    // A press and then a release at the same point make one click.
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        json event{{"type", type}, {"x", point.at("x")}, {"y", point.at("y")}, {"button", "left"}, {"clickCount", 1}};
        co_await call("Input.dispatchMouseEvent", std::move(event));
    }
}

asio::awaitable<void> BrowserTab::type(std::string selector, std::string text) {
    // insertText sends the text as one insertion into the focused element, not as a key event for
    // each character.
    co_await evaluate("document.querySelector(" + jsString(selector) + ").focus()");
    json insert{{"text", std::move(text)}};
    co_await call("Input.insertText", std::move(insert));
}

asio::awaitable<void> BrowserTab::press(std::string key, bool ctrl, bool shift) {
    // Keys named as the browser names them, with their codes and the text they type.
    struct Named {
        std::string_view key, code;
        int virtualKey;
        std::string_view text;
    };
    static constexpr std::array<Named, 4> named{
        {{"Enter", "Enter", 13, "\r"}, {"Tab", "Tab", 9, ""}, {"Escape", "Escape", 27, ""}, {" ", "Space", 32, " "}}};
    const auto found = std::ranges::find(named, std::string_view(key), &Named::key);
    // The protocol's modifier bits: Ctrl is 2 and Shift is 8, so both together give 10.
    json event{{"key", key}, {"modifiers", (ctrl ? 2 : 0) | (shift ? 8 : 0)}};
    if (found != named.end()) {
        event["windowsVirtualKeyCode"] = found->virtualKey;
        event["code"] = found->code;
        if (!found->text.empty()) event["text"] = found->text;
    } else {
        // Other keys are taken as a single letter. "a" gives code 65 and "KeyA". With Ctrl held no
        // text is sent, so Ctrl+A acts as a shortcut and does not type an "a".
        event["windowsVirtualKeyCode"] = static_cast<int>(std::toupper(key.front()));
        event["code"] = "Key" + std::string(1, static_cast<char>(std::toupper(key.front())));
        if (!ctrl) event["text"] = key;
    }
    event["type"] = "keyDown";
    co_await call("Input.dispatchKeyEvent", event);
    event["type"] = "keyUp";
    // keyUp carries no text, so the character is typed only once.
    event.erase("text");
    co_await call("Input.dispatchKeyEvent", event);
}

asio::awaitable<void> BrowserTab::preferDark(bool dark) {
    json features{{"features", json::array({{{"name", "prefers-color-scheme"}, {"value", dark ? "dark" : "light"}}})}};
    co_await call("Emulation.setEmulatedMedia", std::move(features));
}

asio::awaitable<std::string> BrowserTab::screenshot(int width, int height) {
    // The viewport is set to width by height at scale 1, so one picture pixel is one CSS pixel.
    // The override stays in place after the shot.
    json metrics{{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}};
    co_await call("Emulation.setDeviceMetricsOverride", std::move(metrics));
    json format{{"format", "png"}};
    const json shot = co_await call("Page.captureScreenshot", std::move(format));
    const auto bytes = platform::decodeBase64(shot.at("data").get<std::string>());
    if (!bytes) throw std::runtime_error("Chromium sent a picture that is not base64");
    co_return std::string(bytes->begin(), bytes->end());
}

asio::awaitable<void> BrowserTab::close() {
    json target{{"targetId", targetId_}};
    // Target commands address the browser itself, so this call is sent without the tab's session
    // id.
    co_await browser_->call("Target.closeTarget", std::move(target));
}

}  // namespace tidewell::testing
