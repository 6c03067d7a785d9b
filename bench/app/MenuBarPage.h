#pragma once

#include "SmokeRun.h"
#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace tidewell::bench {

// The program's menu-bar page as a user's browser shows it: opened through the
// file the program asked the browser to open.
inline boost::asio::awaitable<testing::BrowserTab> openMenuBarPage(testing::HeadlessChromium& browser,
                                                                   std::string pageAskedFor) {
    testing::BrowserTab tab = co_await browser.open(std::move(pageAskedFor));
    // A desktop browser's window, with room for the popover and the board's sheet.
    nlohmann::json window{{"width", 1280}, {"height", 1024}, {"deviceScaleFactor", 1}, {"mobile", false}};
    co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(window));
    co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
    co_return tab;
}

// What the page shows while a benchmark measures.
enum class PopoverShown { closed, focusTab, settingsTab, componentBoard };

// The button within `within` whose words are `text`, as a JavaScript expression.
inline std::string buttonNamed(const std::string& text, const std::string& within = "#tw-popover") {
    return "[...document.querySelectorAll('" + within +
           " button')].find((b) => b.innerText.trim() === " + nlohmann::json(text).dump() + ")";
}

// The selector of that button's node, which a body update keeps.
inline boost::asio::awaitable<std::string> buttonNode(testing::BrowserTab& page, const std::string& text,
                                                      const std::string& within = "#tw-popover") {
    co_await page.waitFor(buttonNamed(text, within) + " !== undefined");
    const nlohmann::json node =
        co_await page.evaluate(buttonNamed(text, within) + ".closest('[data-node]').getAttribute('data-node')");
    co_return "[data-node=" + node.dump() + "]";
}

// Clicks that button once it shows.
inline boost::asio::awaitable<void> clickButton(testing::BrowserTab& page, const std::string& text,
                                                const std::string& within = "#tw-popover") {
    co_await page.click(co_await buttonNode(page, text, within));
}

// A JavaScript condition: the element with that id is drawn and not transparent.
inline std::string isShown(const std::string& identifier) {
    return "document.getElementById(" + nlohmann::json(identifier).dump() +
           ")?.checkVisibility({opacityProperty: true}) === true";
}

// Waits until the page has not changed for a second (a tenth of one on a smoke run).
inline boost::asio::awaitable<void> waitUntilQuiet(testing::BrowserTab& page) {
    const std::chrono::milliseconds quiet = settleTime(std::chrono::milliseconds(1000));
    co_await page.evaluate(R"js(new Promise((resolve) => {
          let quiet;
          const wait = () => { clearTimeout(quiet); quiet = setTimeout(() => { observer.disconnect(); resolve(true); }, )js" +
                           std::to_string(quiet.count()) + R"js(); };
          const observer = new MutationObserver(wait);
          observer.observe(document.body, {subtree: true, childList: true, attributes: true, characterData: true});
          wait();
        }))js");
}

inline const std::string sheetShown = "document.querySelector('[role=dialog]') !== null";

// Opens the program's page and shows what `shown` names in it, as a user
// clicks there: the status item, a tab, and on the settings tab the admin
// panel's "Open component board" (a local build has the panel open).
inline boost::asio::awaitable<testing::BrowserTab> showMenuBarPage(testing::HeadlessChromium& browser,
                                                                   std::string pageAskedFor, PopoverShown shown) {
    testing::BrowserTab page = co_await openMenuBarPage(browser, std::move(pageAskedFor));
    if (shown == PopoverShown::closed) co_return page;
    // The tabs show once the account has loaded; a click while the last of
    // the start-up's renders moves them would miss. The closed popover's
    // buttons are in the page too, unseen, so its being shown is waited for.
    co_await page.waitFor(buttonNamed("Settings") + " !== undefined");
    co_await waitUntilQuiet(page);
    // The page's first open shows the popover already, as a click on the item
    // would; a click then would close it.
    if (!(co_await page.evaluate(isShown("tw-popover"))).get<bool>()) co_await page.click("#tw-status-item");
    co_await page.waitFor(isShown("tw-popover"));
    co_await page.waitUntilSettled();
    co_await clickButton(page, shown == PopoverShown::focusTab ? "Focus" : "Settings");
    if (shown == PopoverShown::focusTab) co_return page;
    // The admin panel, open in a local build, ends the settings tab.
    co_await page.waitFor(buttonNamed("Open component board", "#tw-popover details") + " !== undefined");
    if (shown == PopoverShown::componentBoard) {
        co_await page.waitUntilSettled();
        co_await clickButton(page, "Open component board", "#tw-popover details");
        co_await page.waitFor(sheetShown);
    }
    co_return page;
}

// A JavaScript condition on the words the strip shows now.
inline std::string stripText(const std::string& condition) {
    return "((text) => " + condition + ")(document.getElementById('tw-status-item')?.innerText.trim() ?? '')";
}

// Lets the event loop run for `duration`, so the browser's messages keep being read.
inline boost::asio::awaitable<void> pause(std::chrono::steady_clock::duration duration) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace tidewell::bench
