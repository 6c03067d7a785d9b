#pragma once

#include "support/browser/HeadlessChromium.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <string>

namespace tidewell::testing {

// The page's WebSockets, as the page sees them, through a stand-in that the
// test can tell to hold the next one unopened, as a slow or a restarting
// connection would, to fail every new one, as a program that is gone does,
// and to drop the open one, as a lost connection does.
inline const std::string heldPageSocketsScript = R"js((() => {
  const Real = WebSocket;
  const sockets = {hold: false, fail: false, waiting: [], current: null};
  sockets.release = () => {
    sockets.hold = false;
    for (const start of sockets.waiting.splice(0)) start();
  };
  sockets.drop = () => sockets.current.close();
  window.tidewellSockets = sockets;
  window.WebSocket = class extends EventTarget {
    static CONNECTING = 0;
    static OPEN = 1;
    static CLOSING = 2;
    static CLOSED = 3;
    constructor(address) {
      super();
      this.real = null;
      const start = () => {
        if (sockets.fail) {
          this.dispatchEvent(new CloseEvent('close', {code: 1006}));
          return;
        }
        this.real = new Real(address);
        sockets.current = this.real;
        for (const type of ['open', 'message', 'close', 'error'])
          this.real.addEventListener(type, (event) => this.dispatchEvent(new event.constructor(type, event)));
      };
      if (sockets.fail) {
        // After the page has listened to it.
        setTimeout(start);
      } else if (!sockets.hold) {
        start();
      } else {
        sockets.waiting.push(start);
        sockets.onHeld?.();
      }
    }
    get readyState() { return this.real ? this.real.readyState : 0; }
    send(data) { this.real.send(data); }
    close(...reason) { this.real?.close(...reason); }
  };
})())js";

// Makes the page connect again on `timing` rather than its own (the fields
// as the page names them: firstDelay, longestDelay, openWithin, giveUpAfter,
// in milliseconds), from the next page the tab loads on.
inline boost::asio::awaitable<void> reconnectTiming(BrowserTab& tab, const nlohmann::json& timing) {
    nlohmann::json script{{"source", "window.tidewellReconnect = " + timing.dump() + ";"}};
    co_await tab.call("Page.addScriptToEvaluateOnNewDocument", std::move(script));
}

// Gives up at once where the page would keep trying for seconds.
inline const nlohmann::json quickReconnect{{"firstDelay", 1}, {"openWithin", 50}, {"giveUpAfter", 200}};
// Keeps trying for as long as a slow test holds a connection back.
inline const nlohmann::json patientReconnect{{"openWithin", 600'000}, {"giveUpAfter", 600'000}};

// Loads the tab's page again with its sockets behind the stand-in, and waits until the page is connected.
inline boost::asio::awaitable<void> holdablePageSockets(BrowserTab& tab, std::string url) {
    nlohmann::json script{{"source", heldPageSocketsScript}};
    co_await tab.call("Page.addScriptToEvaluateOnNewDocument", std::move(script));
    co_await tab.navigate(std::move(url));
    co_await tab.waitFor("document.documentElement.dataset.connection === 'open'");
}

// Drops the page's connection and holds the one the page opens next: the page keeps its body, unconnected.
inline boost::asio::awaitable<void> dropAndHoldPageSocket(BrowserTab& tab) {
    co_await tab.evaluate(
        "new Promise((held) => { Object.assign(tidewellSockets, {hold: true, onHeld: held}); tidewellSockets.drop(); "
        "})");
}

// Opens `url` in a new tab and, once the page shows what `ready` tests,
// cuts it off: its connection lost and the one it opens next held unopened.
inline boost::asio::awaitable<BrowserTab> openCutOff(HeadlessChromium& browser, std::string url, std::string ready,
                                                     nlohmann::json reconnect = patientReconnect) {
    BrowserTab tab = co_await browser.open(url);
    co_await reconnectTiming(tab, reconnect);
    co_await holdablePageSockets(tab, std::move(url));
    co_await tab.waitFor(std::move(ready));
    co_await dropAndHoldPageSocket(tab);
    co_return tab;
}

inline boost::asio::awaitable<void> releasePageSocket(BrowserTab& tab) {
    co_await tab.evaluate("tidewellSockets.release()");
}

}  // namespace tidewell::testing
