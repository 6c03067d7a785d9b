/*
 * End-to-end tests of a page served on loopback and opened in headless Chromium whose connection
 * is then cut. They check what the page holds while cut off and what the program does with it
 * after reconnecting. The fixture shows a HeldScreen over a HeldTimer in a view host, observes the
 * timer's published flags so changes re-render, and serves the result as a ServedWindow named
 * timer. Each test runs one coroutine of browser steps on the main actor through run. The helpers
 * build JavaScript expressions for the tab to evaluate or wait for. Expectations on timer read the
 * program's state directly, while waitFor checks what the page shows.
 */
#include "platform/appkit/HeldScreen.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/ui/ViewHost.h"
#include "support/browser/HeadlessChromium.h"
#include "support/browser/HeldPageSockets.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/async/VirtualMonotonicClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
using testing::BrowserTab;
using testing::HeadlessChromium;

// The timer served on loopback, opened in headless Chromium and then cut off.
struct HeldPageTest : ::testing::Test {
    // Declared before mainActor, so it is destroyed after the actor.
    VirtualMonotonicClock deadlines;
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + std::chrono::hours(1000)};
    std::shared_ptr<HeldTimer> timer = std::make_shared<HeldTimer>();
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    std::shared_ptr<ui::ViewHost> host = ui::ViewHost::create(HeldScreen{timer}, mainActor, clock);
    std::unique_ptr<PageServer> server = PageServer::start(mainActor, Logger("test", "page", log));
    HeadlessChromium browser{mainActor.context()};

    HeldPageTest() {
        // Without these observers, setting onBreak or askingToQuit would not re-render the page.
        host->observe(timer->onBreak.publisher());
        host->observe(timer->askingToQuit.publisher());
        server->serve("timer", std::make_shared<ServedWindow>(host, "Tidewell", Logger("test", "page", log)));
    }

    void run(asio::awaitable<void> steps) { runSteps(mainActor, std::move(steps)); }

    static std::string shows(std::string_view text) {
        // Dumping the text as JSON yields a quoted, escaped JavaScript string literal; Start 25m
        // becomes "Start 25m".
        return fmt::format("document.body.innerText.includes({})", nlohmann::json(text).dump());
    }
    static std::string button(std::string_view title) {
        // Picks the first served button whose trimmed text equals the title exactly, and yields
        // undefined if there is none.
        return fmt::format("[...document.querySelectorAll('button[data-node]')].find((b) => b.innerText.trim() === {})",
                           nlohmann::json(title).dump());
    }
    static std::string isOpen() { return "document.documentElement.dataset.connection === 'open'"; }
    static std::string notice() { return "document.getElementById('tw-disconnected')?.textContent"; }

    // patientReconnect is the default; quickReconnect is used where the test wants the page to
    // give up.
    asio::awaitable<BrowserTab> openCutOff(const nlohmann::json& reconnect = testing::patientReconnect) {
        return testing::openCutOff(browser, server->pageURL("timer"), shows("Start 25m"), reconnect);
    }
    asio::awaitable<void> click(BrowserTab& tab, std::string_view title) {
        // Marks the wanted button so the browser can click it through a CSS selector, since the
        // button is found by its text.
        co_await tab.evaluate(button(title) + ".setAttribute('data-test-target', '')");
        co_await tab.click("[data-test-target]");
        // Removing the mark again keeps the next click from also matching this button.
        co_await tab.evaluate("document.querySelector('[data-test-target]').removeAttribute('data-test-target')");
    }
    // Connects the page again and lets the program take all it held: the
    // program reads a page's messages in order, and the appearance the page
    // reports after them comes back in the body.
    asio::awaitable<void> reconnect(BrowserTab& tab) {
        co_await testing::releasePageSocket(tab);
        co_await tab.waitFor(isOpen());
        co_await tab.preferDark(true);
        co_await tab.waitFor("document.documentElement.dataset.appearance === 'dark'");
    }
};

// The page showed Start 25m, but the held 60m press came first, so the held Start must start 60m.
TEST_F(HeldPageTest, AHeldStartGoesWithThePresetHeldBeforeIt) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff();
        co_await click(tab, "60m");
        co_await click(tab, "Start 25m");
        co_await reconnect(tab);
        co_await tab.waitFor(shows("Started: 60m"));
        EXPECT_EQ(timer->started, "60m");
    }());
}

TEST_F(HeldPageTest, AHeldEscapeLeavesAnAlertThatCameAfterIt) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff();
        // Blurring first makes Escape reach the page's own key handling rather than a focused
        // control.
        co_await tab.evaluate("document.activeElement.blur()");
        co_await tab.press("Escape");
        // A quit asked from elsewhere meanwhile.
        timer->askingToQuit = true;
        co_await reconnect(tab);
        co_await tab.waitFor(shows("Tidewell is protecting an active boundary"));
        EXPECT_TRUE(timer->askingToQuit.value());
        // The held Escape must not answer an alert it was never shown, so the quit stays asked and
        // nothing is kept.
        EXPECT_EQ(timer->keeps, 0);
    }());
}

// The page takes so many actions, clicks and keys alike, and then nothing
// more; what it takes carries the render it was done on.
TEST_F(HeldPageTest, NothingPastTheBoundIsSentNorKeys) {
    // The test expects 64 held actions to go through. All 64 Skip clicks are delivered, and the 12
    // quit shortcuts after them are not, so askingToQuit stays false.
    constexpr int held = 64;
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff();
        for (int press = 0; press < held; ++press) co_await click(tab, "Skip");
        for (int press = 0; press < 12; ++press) co_await tab.press("q", true);
        co_await reconnect(tab);
        co_await tab.waitFor(shows(fmt::format("Skips: {}", held)));
        EXPECT_EQ(timer->skips, held);
        EXPECT_FALSE(timer->askingToQuit.value());
    }());
}

TEST_F(HeldPageTest, WhileReconnectingThePageSaysSoAndShowsAHeldPressAsHeld) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff();
        // While cut off, the page shows this notice before any action is held.
        EXPECT_EQ(co_await tab.evaluate(notice()),
                  "Reconnecting to Tidewell… What you do now is sent once it is back.");
        co_await click(tab, "Skip");
        // aria-busy marks the held press as waiting to be sent.
        EXPECT_EQ(co_await tab.evaluate(button("Skip") + ".getAttribute('aria-busy')"), "true");
        co_await reconnect(tab);
        co_await tab.waitFor(shows("Skips: 1"));
        // Once the held press has been taken, both the busy mark and the notice are gone.
        EXPECT_TRUE((co_await tab.evaluate(button("Skip") + ".getAttribute('aria-busy') === null && " +
                                           "document.getElementById('tw-disconnected') === null"))
                        .get<bool>());
    }());
}

// A Tidewell that takes the connection and never answers it is given up on as one that refuses it.
TEST_F(HeldPageTest, ThePageGivesUpOnAConnectionThatNeverOpens) {
    run([&]() -> asio::awaitable<void> {
        // quickReconnect gives up soon. The connection state then turns to lost, and both the
        // notice and the title say Tidewell is not reachable.
        BrowserTab tab = co_await openCutOff(testing::quickReconnect);
        co_await tab.waitFor("document.documentElement.dataset.connection === 'lost'");
        EXPECT_EQ(co_await tab.evaluate(notice()), "Tidewell is not reachable. Open Tidewell again to continue.");
        EXPECT_EQ(co_await tab.evaluate("document.title"), "Tidewell is not reachable");
    }());
}

}  // namespace
}  // namespace tidewell::platform
