/*
 * Drives the menu-bar window's served page in a headless browser. Each fixture launches the
 * program signed in, and each test runs its browser steps as one coroutine inside run(). A step
 * acts either on the page (clicks, raw key events, evaluated script) or on the program side
 * (deliver() of a countdown session, terminate(), clock advances). It then waits for a JavaScript
 * condition to hold or checks counters such as terminations and opened. Helpers build those
 * conditions as expression strings, quoting values with js(). A session must be delivered before
 * the strip or quit state is checked, because the refused-quit alert appears only while a session
 * blocks quitting.
 */
#include "app/common/TidewellCommandCenter.h"
#include "app/support/AskingPopover.h"
#include "app/support/PageQueries.h"
#include "app/support/ServedMenuBarFixture.h"
#include "support/browser/AccessibilityAudit.h"
#include "support/browser/TextContrast.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <utility>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::BrowserTab;
using testing::countdownSession;
using testing::coveredAt;
using testing::HeadlessChromium;
using testing::startOfTest;

// The menu-bar window's page, launched signed in.
class MenuBarPageTest : public testing::ServedMenuBarFixture {
protected:
    // Tests that need other popover content use the fixtures below, which set it before launching.
    MenuBarPageTest() { launchSignedIn(); }

    asio::awaitable<BrowserTab> openPage() {
        // Waiting for the status item means no caller clicks or queries before the page has drawn
        // it.
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_return tab;
    }
    // A key pressed with modifiers held (Ctrl 2, Shift 8), as a keyboard sends it without text.
    static asio::awaitable<void> pressKey(BrowserTab& tab, std::string key, std::string code, int modifiers,
                                          int keyCode) {
        // One object serves key down and key up, with only its type changed, so both carry the
        // same key, code and modifiers. Modifiers come before the key code here: Ctrl+Shift+D is
        // ("D", "KeyD", 2 | 8, 68).
        nlohmann::json event = nlohmann::json::object();
        event["type"] = "keyDown";
        event["key"] = key;
        event["code"] = code;
        event["modifiers"] = modifiers;
        event["windowsVirtualKeyCode"] = keyCode;
        co_await tab.call("Input.dispatchKeyEvent", event);
        event["type"] = "keyUp";
        co_await tab.call("Input.dispatchKeyEvent", event);
    }
    static std::string stripShows(std::string_view text) {
        // The optional chaining makes the condition false rather than a script error while the
        // status item is still missing.
        return fmt::format("document.getElementById('tw-status-item')?.innerText.trim() === {}", js(text));
    }
    static std::string isDisabled(std::string_view entry, bool disabled) {
        // ariaDisabled reads 'true' for a disabled entry and null when the attribute is absent. If
        // no button has these words, the result is undefined and neither state matches, so a wait
        // on it never ends.
        return fmt::format(
            "[...document.querySelectorAll('#tw-menu button')].find((b) => b.innerText.trim() === {})?.ariaDisabled "
            "=== {}",
            js(entry), disabled ? "'true'" : "null");
    }
};

TEST_F(MenuBarPageTest, TheStripFollowsTheSessionAndTogglesThePopover) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await tab.waitFor("document.title === 'Tidewell' && document.querySelector('#tw-status-item svg')");

        // 1500 s shows as 25:00 on the strip and in the document title.
        deliver(countdownSession(FocusSessionState::focus, 1500s));
        co_await tab.waitFor(stripShows("25:00") + " && document.title === '25:00 · Tidewell focus'");
        // 300 s shows as 5:00, with no leading zero on the minutes.
        deliver(countdownSession(FocusSessionState::breakSession, 300s));
        co_await tab.waitFor(stripShows("5:00") +
                             " && document.getElementById('tw-status-item').title === 'Tidewell break'" +
                             " && document.querySelector('link[rel=icon]').href.includes('34c759')");
        // The break's green time reads on the strip in both appearances.
        for (const bool dark : {true, false}) {
            // Each pass waits for the page's appearance attribute to change before measuring
            // contrast, so it never reads the previous appearance.
            co_await tab.preferDark(dark);
            co_await tab.waitFor(std::string("document.documentElement.dataset.appearance === '") +
                                 (dark ? "dark" : "light") + "'");
            EXPECT_EQ(co_await testing::textsBelowContrast(tab), std::vector<std::string>{}) << dark;
        }

        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(isShown("tw-popover", true) + " && document.body.innerText.includes('Popover content')");
        EXPECT_TRUE(window->isShown());
        // Escape is the first of three ways to close the popover checked here. The others are a
        // second click on the status item and a click on the backdrop.
        co_await pressKey(tab, "Escape", "Escape", 0, 27);
        co_await tab.waitFor(isShown("tw-popover", false));

        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(isShown("tw-popover", true));
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(isShown("tw-popover", false));

        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(isShown("tw-popover", true));
        // The click is dispatched as a bubbling event on the backdrop element itself, so it
        // reaches the handler whatever lies over that point.
        co_await tab.evaluate(
            "document.getElementById('tw-backdrop').dispatchEvent(new MouseEvent('click', {bubbles: true}))");
        co_await tab.waitFor(isShown("tw-popover", false));
        // Closing the popover also hides the window.
        EXPECT_FALSE(window->isShown());
    }());
    // A page was open all along, so showing the popover never opened another.
    EXPECT_TRUE(opened.empty());
}

TEST_F(MenuBarPageTest, TheMenusEntriesFollowTheFactsAndItsShortcutsWorkWhileItIsClosed) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await tab.click("#tw-menu-button");
        // With no session, advancing the timer and quitting are both offered.
        co_await tab.waitFor(isShown("tw-menu", true) + " && " + isDisabled("Advance Focus Timer", false) + " && " +
                             isDisabled("Quit Tidewell", false));

        deliver(countdownSession(FocusSessionState::focus, 1500s));
        // While a focus session runs, only Quit turns disabled, and the menu shows
        // quitUnavailable's text.
        co_await tab.waitFor(isDisabled("Quit Tidewell", true) + " && " + isDisabled("Show Tidewell", false) + " && " +
                             isDisabled("Report Issue", false) +
                             " && document.getElementById('tw-menu').innerText.includes(" +
                             js(TidewellCommandCenter::quitUnavailable) + ")");
        co_await testing::expectAccessibleLightAndDark(tab, "menu while blocking");

        // A sign-out that takes effect; whether one may while blocking is the guard's to say, elsewhere.
        components.auth->refuseSignOut = nullptr;
        components.auth->signOut();
        // Signed out with the session still delivered, advancing is disabled and Quit is offered
        // again.
        co_await tab.waitFor(isDisabled("Advance Focus Timer", true) + " && " + isDisabled("Quit Tidewell", false));

        // The menu is closed first, so the Ctrl+Shift+D below shows that its shortcut works
        // without the menu open.
        co_await pressKey(tab, "Escape", "Escape", 0, 27);
        co_await tab.waitFor(isShown("tw-menu", false));
        co_await pressKey(tab, "D", "KeyD", 2 | 8, 68);
        co_await tab.waitFor(isShown("tw-popover", true));
        EXPECT_TRUE(window->isShown());
    }());
}

TEST_F(MenuBarPageTest, ARefusedQuitShowsTheAlertOnEveryPageUntilItsButtonIsPressed) {
    const std::string alert = "document.querySelector('[role=alertdialog]')";
    const std::string alertShown =
        alert + "?.innerText.includes('Tidewell is protecting an active boundary') && " + alert +
        ".innerText.includes('Quit is unavailable until the active focus session, routine, or routine break ends.')";
    // As large as the popover's smallest screen.
    window->setContent(
        platform::ui::View(platform::ui::Text("Popover content")).frame(platform::ui::Frame::fixed(540, 340)));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        // A second tab on the same page checks that the alert reaches every open page, not just
        // the one in use.
        BrowserTab other = co_await openPage();
        deliver(countdownSession(FocusSessionState::focus, 1500s));
        co_await tab.waitFor(stripShows("25:00"));
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(isShown("tw-popover", true));
        co_await tab.click("#tw-menu-button");
        co_await tab.waitFor(isShown("tw-menu", true));

        // As SIGINT or SIGTERM asks. The open menu closes rather than cover the alert.
        components.application.terminate();
        // The alert and the menu's closing are awaited together, because the menu must not stay
        // over the alert.
        co_await tab.waitFor(alertShown + " && " + isShown("tw-menu", false));
        co_await other.waitFor(alertShown);
        // The request to terminate is refused while the session blocks, so no termination runs.
        EXPECT_EQ(terminations, 0);
        // Presented as every alert of the popover is: over it, dimming it, and holding the focus.
        co_await tab.waitUntilSettled();
        // An empty array means no part of the alert lies outside the popover.
        EXPECT_EQ(co_await tab.evaluate(testing::alertPartsOutsideThePopover()), nlohmann::json::array());
        EXPECT_TRUE((co_await tab.evaluate(alert + ".closest('.tw-modal.tw-in-panel') !== null && " + alert +
                                           ".contains(document.activeElement)"))
                        .get<bool>());

        // Pressing the alert's button dismisses it on both pages, yet the quit stays refused: no
        // termination, and the controller still blocks.
        co_await tab.click("[role=alertdialog] button");
        co_await tab.waitFor(alert + " === null");
        co_await other.waitFor(alert + " === null");
        EXPECT_EQ(terminations, 0);
        EXPECT_TRUE(delegate.menuBarController()->quitState().isBlocking());
    }());
}

// With no page open, a running session's refresh renders nothing while the
// status item counts down; a page that opens shows the time left then.
TEST_F(MenuBarPageTest, WithNoPageOpenARunningSessionRendersNothingAndAnOpeningPageShowsTheTimeLeft) {
    deliver(countdownSession(FocusSessionState::focus, 1500s));
    // Letting the delivery settle first means the baseline below counts only what the ticks do.
    mainActor.runUntilIdle();
    const std::uint64_t rendered = served.host()->renderVersion();
    for (int second = 0; second < 5; ++second) {
        clock.advance(1s);
        mainActor.runUntilIdle();
    }
    // Five one-second ticks leave the page's render version unchanged.
    EXPECT_EQ(served.host()->renderVersion(), rendered);
    // The window title still follows the clock: 1500 s minus 5 s is 1495 s, shown as 24:55.
    EXPECT_EQ(window->documentTitle(), "24:55 · Tidewell focus");

    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        // A page that opens after the ticks reads the time left at that moment, not the value from
        // the last render.
        co_await tab.waitFor(stripShows("24:55") + " && document.title === '24:55 · Tidewell focus'");
    }());
}

TEST_F(MenuBarPageTest, AQuitWhileAChangeWaitsForTheServerAsksFirstKeepRunningKeepsItAndQuitAnywayClosesThePages) {
    const std::string alert = "document.querySelector('[role=alertdialog]')";
    const std::string asks = alert + "?.innerText.includes('Quit and lose your routine change?') === true";
    const std::string quitFromTheMenu =
        "[...document.querySelectorAll('#tw-menu button')].find(b => b.innerText.trim() === 'Quit "
        "Tidewell').click()";
    // Kept to check after Keep Running that the routine change is still in flight.
    const auto routines = delegate.menuBarController()->stores().blockingDataStore;
    window->setContent(
        platform::ui::View(platform::ui::Text("Popover content")).frame(platform::ui::Frame::fixed(540, 340)));
    // A routine change is left waiting for the server, so a quit now would lose it and must ask
    // first.
    testing::holdARoutineChange(components, delegate, mainActor);
    // As the program quits: its pages close first.
    bool pagesClosed = false;
    // This replaces the terminate handler: it counts terminations and closes the served pages, and
    // pagesClosed turns true only when closePages calls back.
    components.application.onTerminate = [&] {
        ++terminations;
        served.server().closePages([&] { pagesClosed = true; });
    };
    // Once Tidewell has quit, a page says so and holds nothing to press: no dead alert, no control.
    const std::string saysItQuit =
        "document.documentElement.dataset.connection === 'quit' && "
        "document.body.innerText.trim() === 'Tidewell has quit. Open Tidewell again to continue.' && "
        "document.querySelectorAll('button, input, select, [tabindex], [role=alertdialog], .tw-modal').length === 0";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await tab.click("#tw-status-item");
        co_await tab.click("#tw-menu-button");
        co_await tab.waitFor(isShown("tw-menu", true));
        // The menu entry is clicked by script, which finds it by its trimmed text.
        co_await tab.evaluate(quitFromTheMenu);
        co_await tab.waitFor(asks + " && " + alert +
                             ".innerText.includes('It is sent once the server is back, as long as Tidewell keeps "
                             "running.')");
        co_await tab.waitUntilSettled();
        // The choice that keeps the change holds the focus, and Escape answers with it.
        EXPECT_TRUE((co_await tab.evaluate("document.activeElement?.innerText.trim() === 'Keep Running'")).get<bool>());
        co_await testing::expectAccessibleLightAndDark(tab, "quit with a change waiting");
        // Escape takes the focused Keep Running choice, so nothing terminates and the change still
        // waits.
        co_await tab.press("Escape");
        co_await tab.waitFor(alert + " === null");
        EXPECT_EQ(terminations, 0);
        EXPECT_TRUE(*routines->isPerformingRoutineAction) << "the change still waits";

        // A second page shows the alert too, and hears of the quit as well.
        BrowserTab other = co_await openPage();
        // The popover is still open from before, so only the menu needs opening again.
        co_await tab.click("#tw-menu-button");
        co_await tab.waitFor(isShown("tw-menu", true));
        co_await tab.evaluate(quitFromTheMenu);
        co_await tab.waitFor(asks);
        co_await other.waitFor(asks);
        co_await tab.evaluate(
            "[...document.querySelectorAll('[role=alertdialog] button')].find(b => b.innerText.trim() === 'Quit "
            "Anyway').click()");
        co_await platform::untilTrue([&] { return terminations == 1; });
        co_await tab.waitFor(saysItQuit);
        co_await other.waitFor(saysItQuit);
        co_await platform::untilTrue([&] { return pagesClosed; });
        // With the pages closed, the server holds no connection at all.
        EXPECT_EQ(served.server().connectionCount(), 0u);
    }());
    // The loss is logged exactly once, though two pages showed the alert.
    EXPECT_EQ(std::ranges::count(components.logSink->messages(),
                                 "Quitting with changes not sent to the server, which are lost: your routine change"),
              1);
}

TEST_F(MenuBarPageTest, ShowingThePopoverWithNoPageOpenOpensThePageThroughItsBootstrapFile) {
    // With no page open, showing the popover opens a URL instead of reusing a page.
    commandCenter->showTidewell();
    // Asserted rather than expected, so opened[0] is read only when exactly one URL was opened.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].starts_with("file://" + runtime.path().string()));
    // The opened file URL must not contain the served page's URL.
    EXPECT_EQ(opened[0].find(served.server().pageURL(ServedMenuBarWindow::pageName)), std::string::npos);
    EXPECT_TRUE(window->isShown());
}

// Every later start of the program says "show"; a burst of them must not open a tab each.
TEST_F(MenuBarPageTest, ShowsWhileAPageIsOnItsWayOpenOnlyThatPage) {
    // Twenty shows in a row, while the first page has not yet connected, open a single page.
    for (int start = 0; start < 20; ++start) delegate.receiveFromSecondStart("show");
    EXPECT_EQ(opened.size(), 1u);

    // Once pageArrivalPatience passes with no page arriving, the next show opens again.
    clock.advance(ServedMenuBarWindow::pageArrivalPatience);
    delegate.receiveFromSecondStart("show");
    EXPECT_EQ(opened.size(), 2u) << "a page that never came is asked for again";
}

TEST_F(MenuBarPageTest, AWrongSecretHostOrOriginIsRefused) {
    const std::string page = served.server().pageURL(ServedMenuBarWindow::pageName);
    const std::string origin = fmt::format("http://127.0.0.1:{}", served.server().port());
    // The page URL is the origin, a slash, then the 64-character secret, so skipping origin.size()
    // + 1 characters yields the secret.
    const std::string secret = page.substr(origin.size() + 1, 64);
    run([&]() -> asio::awaitable<void> {
        // A 64-character path segment that is not the server's secret gets the expired page.
        BrowserTab tab = co_await browser.open(origin + "/" + std::string(64, '0') + "/tidewell/");
        co_await tab.waitFor("document.body.innerText.includes('This Tidewell page has expired')");
        co_await tab.navigate(fmt::format("http://localhost:{}/{}/tidewell/", served.server().port(), secret));
        co_await tab.waitFor("document.body.innerText.includes('Wrong address')");
        // A page of another origin may not open the window's socket, even knowing the secret.
        const auto socketOpened = co_await tab.evaluate(fmt::format(
            R"js(new Promise((resolve) => {{
              const socket = new WebSocket({});
              socket.onopen = () => resolve(true);
              socket.onerror = () => resolve(false);
            }}))js",
            js("ws://127.0.0.1:" + std::to_string(served.server().port()) + "/" + secret + "/tidewell/socket")));
        EXPECT_EQ(socketOpened, false);
    }());
    // None of these attempts counted as a connection of the window's page.
    EXPECT_EQ(served.server().connectionCount(ServedMenuBarWindow::pageName), 0u);
}

class MenuBarLayersPageTest : public testing::ServedMenuBarFixture {
protected:
    MenuBarLayersPageTest() {
        // Set before launchSignedIn, so the popover shows AskingPopover, whose button asks before
        // it stops.
        components.makePopoverContent = [](const PopoverContentInputs&) {
            return platform::ui::View(testing::AskingPopover{});
        };
        launchSignedIn();
    }
};

TEST_F(MenuBarLayersPageTest, TheMenuOpensOverThePopoverAndAnAlertStaysInsideIt) {
    // Held outside the coroutine: GCC 12 cannot keep an initializer list in its frame.
    const std::array<std::pair<double, double>, 3> points{{{0.5, 0.5}, {0.1, 0.25}, {0.9, 0.75}}};
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_await tab.click("#tw-status-item");
        co_await tab.click("#tw-menu-button");
        co_await tab.waitFor(isShown("tw-menu", true) + " && " + isShown("tw-popover", true));
        co_await tab.waitUntilSettled();
        // Each menu button is probed at its centre and at two off-centre points; an empty join
        // means nothing lies over any probe.
        for (const auto& [x, y] : points)
            EXPECT_EQ((co_await tab.evaluate(coveredAt("#tw-menu button", x, y) + ".join('')")).get<std::string>(), "")
                << x << ", " << y;

        // A click on the popover while the menu is open closes the menu only, as a click outside a menu does.
        co_await tab.click("#tw-popover");
        // A click on the popover while the menu is open closes the menu.
        co_await tab.waitFor(isShown("tw-menu", false));
        // No alert appeared, so that click did not press the popover's button.
        EXPECT_TRUE((co_await tab.evaluate("document.querySelector('[role=alertdialog]') === null")).get<bool>());
        EXPECT_TRUE(window->isShown());
        // With the menu closed, the same button now opens the stop alert.
        co_await tab.click("#tw-popover button");
        co_await tab.waitFor("document.querySelector('[role=alertdialog]') !== null");
        co_await tab.waitUntilSettled();
        // The alert holds the focus, on its first choice, and nothing under it is within the keyboard's reach.
        co_await tab.waitFor(
            "document.activeElement?.innerText.trim() === 'Keep focusing' && "
            "document.activeElement.closest('[role=alertdialog]') !== null");
        co_await testing::expectAccessibleLightAndDark(tab, "stop alert");
        // The alert, its buttons and the dimming behind it lie within the popover, as a sheet over it would.
        EXPECT_EQ(co_await tab.evaluate(testing::alertPartsOutsideThePopover()), nlohmann::json::array());
        EXPECT_EQ(
            (co_await tab.evaluate(coveredAt("[role=alertdialog] button", 0.5, 0.5) + ".join('')")).get<std::string>(),
            "");
        // The destructive choice is red, the other is not.
        const nlohmann::json reds = co_await tab.evaluate(
            "[...document.querySelectorAll('[role=alertdialog] button')].map(b => { const [r, g, bl] = "
            "[...b.querySelectorAll('*')].map(e => getComputedStyle(e).backgroundColor).find(c => c !== "
            "'rgba(0, 0, 0, 0)')?.match(/\\d+/g).map(Number) ?? [0, 0, 0]; return r > 150 && g < 110 && bl < 110; })");
        // The first choice is plain and the second is red.
        EXPECT_EQ(reds, nlohmann::json::array({false, true}));

        // Escape answers it with its cancel choice and gives the focus back to what opened it.
        co_await tab.press("Escape");
        co_await tab.waitFor("document.querySelector('[role=alertdialog]') === null");
        co_await tab.waitFor("document.activeElement?.innerText.trim() === 'Stop focusing'");
        // Space on the returned focus reopens the alert, which shows the focus landed on a working
        // control.
        co_await tab.press(" ");
        co_await tab.waitFor("document.querySelector('[role=alertdialog]') !== null");
        // The first button is the one that held the focus, Keep focusing, and pressing it closes
        // the alert.
        co_await tab.click("[role=alertdialog] button");
        co_await tab.waitFor("document.querySelector('[role=alertdialog]') === null");
    }());
}

// The popover root frames itself to its own size, which the panel keeps.
class MenuBarPopoverSizePageTest : public testing::ServedMenuBarFixture {};

TEST_F(MenuBarPopoverSizePageTest, ThePanelTakesThePopoversOwnSize) {
    // Set before launchSignedIn, because this fixture's constructor launches nothing.
    components.makePopoverContent = [](const PopoverContentInputs&) {
        return platform::ui::View(platform::ui::Text("Popover content")).frame(platform::ui::Frame::fixed(560, 300));
    };
    launchSignedIn();
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor("document.body.innerText.includes('Popover content')");
        // The box is measured only once the page has stopped changing.
        co_await tab.waitUntilSettled();
        const nlohmann::json size = co_await tab.evaluate(
            "(() => { const box = document.getElementById('tw-popover').getBoundingClientRect(); "
            "return [box.width, box.height]; })()");
        // The popover measures exactly the 560 by 300 frame its content declares.
        EXPECT_EQ(size, nlohmann::json::array({560, 300}));
    }());
}

}  // namespace
}  // namespace tidewell::app
