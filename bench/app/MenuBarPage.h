#pragma once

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
    co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
    co_return tab;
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
