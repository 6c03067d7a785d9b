#pragma once

#include "support/browser/ChromiumProcess.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/streambuf.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

class BrowserTab;

// Debian's Chromium, headless, with a fresh profile, driven over
// --remote-debugging-pipe (no debugging port for others to reach). Every call
// runs on the test's io_context, so the program's own server keeps serving
// while a test waits for the browser.
class HeadlessChromium final {
public:
    struct Options {
        // A fresh one, removed at the end, when empty.
        std::filesystem::path profile;
        // Before the first page.
        std::vector<std::string> arguments{"--disable-extensions"};
        // The test's own environment when absent.
        std::optional<std::vector<std::string>> environment;
    };

    explicit HeadlessChromium(boost::asio::io_context& context);
    HeadlessChromium(boost::asio::io_context& context, Options options);
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;
    // Ends the browser and removes its profile.
    ~HeadlessChromium();

    // Opens a new tab at `url`.
    boost::asio::awaitable<BrowserTab> open(std::string url);

    // Sends one protocol command and returns its result; throws its error.
    boost::asio::awaitable<nlohmann::json> call(std::string method, nlohmann::json params, std::string sessionId = {});

    // How long a call or a wait may take. Generous: CI runs many browsers and
    // sanitized programs side by side, and a wait ends as soon as it holds.
    std::chrono::milliseconds deadline{60000};

private:
    boost::asio::awaitable<nlohmann::json> readReply(std::int64_t id);

    boost::asio::io_context& context_;
    std::filesystem::path profile_;
    bool ownsProfile_ = false;
    std::unique_ptr<ChromiumProcess> process_;
    boost::asio::posix::stream_descriptor toBrowser_;
    boost::asio::posix::stream_descriptor fromBrowser_;
    boost::asio::streambuf incoming_;
    std::int64_t nextId_ = 1;
};

// One tab of the browser.
class BrowserTab final {
public:
    BrowserTab(HeadlessChromium& browser, std::string targetId, std::string sessionId)
        : browser_(&browser),
          targetId_(std::move(targetId)),
          sessionId_(std::move(sessionId)) {}

    // The value of a JavaScript expression in the page; promises are awaited.
    boost::asio::awaitable<nlohmann::json> evaluate(std::string expression);
    // Waits until the expression is true in the page, re-checking on every
    // change of the DOM; throws when it is still false at the deadline.
    boost::asio::awaitable<void> waitFor(std::string condition);

    // Waits until every font has arrived and no transition moves anything: a
    // point read meanwhile may no longer be where the element comes to rest
    // on a slow machine.
    boost::asio::awaitable<void> waitUntilSettled();
    // A real pointer click at the middle of the element `selector` names, once settled.
    boost::asio::awaitable<void> click(std::string selector);
    // Focuses the element and types `text` as keyboard input would.
    boost::asio::awaitable<void> type(std::string selector, std::string text);
    // Presses a key with Ctrl or Shift held when asked ("a"..., "Enter", "Tab", "Escape" or " ").
    boost::asio::awaitable<void> press(std::string key, bool ctrl = false, bool shift = false);
    boost::asio::awaitable<void> navigate(std::string url);
    // Makes the page prefer the dark or light appearance.
    boost::asio::awaitable<void> preferDark(bool dark);
    // The tab's picture as PNG bytes.
    boost::asio::awaitable<std::string> screenshot(int width, int height);
    boost::asio::awaitable<void> close();

    // Any other protocol command, for this tab.
    boost::asio::awaitable<nlohmann::json> call(std::string method, nlohmann::json params = nlohmann::json::object());

private:
    HeadlessChromium* browser_;
    std::string targetId_;
    std::string sessionId_;
};

}  // namespace tidewell::testing
