#include "app/common/TidewellCommandCenter.h"
#include "app/support/AskingPopover.h"
#include "app/support/KeyboardWalk.h"
#include "app/support/ServedMenuBarFixture.h"
#include "support/browser/AccessibilityAudit.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string_view>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::BrowserTab;
using testing::countdownSession;

// The menu-bar window's page as the keyboard and the pointer use it, signed in, its popover asking before it stops.
class MenuBarKeyboardPageTest : public testing::ServedMenuBarFixture {
protected:
    MenuBarKeyboardPageTest() {
        components.makePopoverContent = [](const PopoverContentInputs&) {
            return platform::ui::View(testing::AskingPopover{});
        };
        launchSignedIn();
        commandCenter->advanceTimerHandler = [this] { ++advances; };
        commandCenter->reportIssueHandler = [this] { ++reports; };
        commandCenter->showTidewellHandler = [this] { ++shows; };
    }

    // The page in a desktop-sized window, with the keyboard's focus in it.
    asio::awaitable<BrowserTab> openPage() {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        nlohmann::json metrics{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
        co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(metrics));
        nlohmann::json focus{{"enabled", true}};
        co_await tab.call("Emulation.setFocusEmulationEnabled", std::move(focus));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_return tab;
    }
    asio::awaitable<void> openPopover(BrowserTab& tab) {
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(isShown("tw-popover", true));
    }
    // A key pressed with modifiers held (Ctrl 2, Shift 8), as a keyboard sends it.
    static asio::awaitable<void> pressKey(BrowserTab& tab, std::string key, std::string code, int keyCode,
                                          int modifiers = 0) {
        nlohmann::json event{{"type", "keyDown"},
                             {"key", key},
                             {"code", code},
                             {"modifiers", modifiers},
                             {"windowsVirtualKeyCode", keyCode}};
        co_await tab.call("Input.dispatchKeyEvent", event);
        event["type"] = "keyUp";
        co_await tab.call("Input.dispatchKeyEvent", event);
    }
    // A real pointer click at a point of the page.
    static asio::awaitable<void> clickAt(BrowserTab& tab, int x, int y) {
        co_await tab.waitUntilSettled();
        for (const char* type : {"mousePressed", "mouseReleased"}) {
            nlohmann::json event{{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
            co_await tab.call("Input.dispatchMouseEvent", std::move(event));
        }
    }
    // Moves the focus to the button the selector names (or the one inside it), as a click or Tab would have.
    static asio::awaitable<void> focus(BrowserTab& tab, std::string_view selector) {
        co_await tab.evaluate(fmt::format(
            "(e => (e.matches('button') ? e : e.querySelector('button')).focus())(document.querySelector({}))",
            js(selector)));
    }
    // The menu's entry with these words, as a pointer clicks it.
    static asio::awaitable<void> clickEntry(BrowserTab& tab, std::string_view words) {
        const auto node = co_await tab.evaluate(fmt::format(
            "[...document.querySelectorAll('#tw-menu button')].find(b => b.innerText.trim() === {}).dataset.node",
            js(words)));
        co_await tab.click(fmt::format("[data-node={}]", js(node.get<std::string>())));
    }
    static std::string focusedIs(std::string_view words) {
        return fmt::format("document.activeElement?.innerText.trim() === {}", js(words));
    }

    static constexpr std::string_view alert = "document.querySelector('[role=alertdialog]')";
    int advances = 0;
    int reports = 0;
    int shows = 0;
};

TEST_F(MenuBarKeyboardPageTest, CtrlShiftSpaceAdvancesTheTimerWhereverTheFocusIsAndPressesNothing) {
    // Where the focus may be after any click: a control of the popover, the status item, the menu's button.
    const std::array<std::string_view, 3> focused{"#tw-popover button", "#tw-status-item", "#tw-menu-button"};
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await openPopover(tab);
        for (std::size_t index = 0; index < focused.size(); ++index) {
            co_await focus(tab, focused[index]);
            co_await pressKey(tab, " ", "Space", 32, 2 | 8);
            // Ctrl+Shift+D reaches the program whatever the focus, and after the key before it.
            co_await pressKey(tab, "D", "KeyD", 68, 2 | 8);
            co_await platform::untilTrue([&] { return shows == static_cast<int>(index) + 1; });
            EXPECT_EQ(advances, static_cast<int>(index) + 1) << focused[index];
            // The focused control was not pressed: no alert asks, the popover stays, the menu stays closed.
            co_await tab.waitUntilSettled();
            EXPECT_TRUE((co_await tab.evaluate(fmt::format("{} === null && {} && {}", alert,
                                                           isShown("tw-popover", true), isShown("tw-menu", false))))
                            .get<bool>())
                << focused[index];
            EXPECT_TRUE(window->isShown()) << focused[index];
        }
    }());
}

TEST_F(MenuBarKeyboardPageTest, TheStopAlertAndTheQuitAlertKeepTheKeyboardInside) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await openPopover(tab);

        co_await focus(tab, "#tw-popover button");
        co_await tab.press("Enter");
        co_await tab.waitFor(std::string(alert) + "?.innerText.includes('Are you sure?') === true");
        co_await testing::expectTabCyclesInside(tab, std::string(alert));
        co_await tab.press("Escape");
        co_await tab.waitFor(std::string(alert) + " === null && " + focusedIs("Stop focusing"));
        // Nothing stays held back once it has gone.
        EXPECT_EQ((co_await tab.evaluate(testing::keyboardControls("document") + ".length")).get<int>(), 3);

        // The quit guard's alert, as SIGTERM asks while blocking.
        deliver(countdownSession(FocusSessionState::focus, 1500s));
        co_await tab.waitFor("document.getElementById('tw-status-item')?.innerText.trim() === '25:00'");
        components.application.terminate();
        co_await tab.waitFor(std::string(alert) + "?.innerText.includes('Tidewell is protecting an active boundary')");
        co_await testing::expectTabCyclesInside(tab, std::string(alert));
        co_await tab.press("Enter");
        co_await tab.waitFor(std::string(alert) + " === null");
        EXPECT_EQ(terminations, 0);
    }());
}

TEST_F(MenuBarKeyboardPageTest, TheFirstTabStopIsTheMenusButtonNotTheClickAwayCover) {
    window->show();
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await tab.waitFor(isShown("tw-popover", true));
        co_await tab.press("Tab");
        EXPECT_EQ(co_await tab.evaluate("document.activeElement.closest('#tw-menu-button') !== null"), true);
        // The cover that closes the popover on a click elsewhere is no control to the keyboard or to a screen reader.
        EXPECT_EQ(co_await tab.evaluate("(b => [b.tabIndex, b.closest('[aria-hidden=true]') !== null])(document."
                                        "getElementById('tw-backdrop').closest('button'))"),
                  nlohmann::json::parse("[-1, true]"));
        co_await tab.press("Tab", false, true);
        co_await tab.press("Tab", false, true);
        EXPECT_EQ(co_await tab.evaluate("document.activeElement.closest('#tw-backdrop') === null"), true);
    }());
}

TEST_F(MenuBarKeyboardPageTest, AClickOutsideClosesTheMenuAndThePopoverAndAChosenEntryClosesTheMenu) {
    // Below and beside the window's panel, and on the strip between its two buttons. Held outside the coroutine:
    // GCC 12 cannot keep an initializer list in its frame.
    const std::array<std::pair<int, int>, 3> outside{{{900, 850}, {980, 300}, {300, 16}}};
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        for (const auto& [x, y] : outside) {
            co_await openPopover(tab);
            co_await tab.click("#tw-menu-button");
            co_await tab.waitFor(isShown("tw-menu", true));
            co_await clickAt(tab, x, y);
            co_await tab.waitFor(isShown("tw-menu", false));
            EXPECT_TRUE(window->isShown()) << "the first click outside closes the menu only";
            co_await clickAt(tab, x, y);
            co_await tab.waitFor(isShown("tw-popover", false));
            EXPECT_FALSE(window->isShown()) << x << ", " << y;
        }

        co_await tab.click("#tw-menu-button");
        co_await tab.waitFor(isShown("tw-menu", true));
        co_await clickEntry(tab, "Report Issue");
        co_await tab.waitFor(isShown("tw-menu", false));
        EXPECT_EQ(reports, 1);
    }());
}

// A key and the menu entry it moves the focus to.
struct MenuStep {
    std::string_view key, code;
    int keyCode;
    std::string_view focused;
};

TEST_F(MenuBarKeyboardPageTest, TheMenuIsAMenuToAssistiveTechnologyAndArrowKeysMoveInIt) {
    const std::array<MenuStep, 6> steps{{{"ArrowDown", "ArrowDown", 40, "Show Tidewell"},
                                         {"ArrowUp", "ArrowUp", 38, "Settings…"},
                                         {"ArrowUp", "ArrowUp", 38, "Quit Tidewell"},
                                         {"ArrowDown", "ArrowDown", 40, "Settings…"},
                                         {"End", "End", 35, "Quit Tidewell"},
                                         {"Home", "Home", 36, "Settings…"}}};
    const std::string menuButton =
        "document.querySelector('#tw-menu-button').closest('button') ?? "
        "document.querySelector('#tw-menu-button button')";
    const auto expanded = [&](bool open) {
        return fmt::format("({}).getAttribute('aria-haspopup') === 'menu' && ({}).getAttribute('aria-expanded') === {}",
                           menuButton, menuButton, js(open ? "true" : "false"));
    };
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openPage();
        co_await tab.waitFor(expanded(false));
        co_await focus(tab, "#tw-menu-button");
        co_await tab.press("Enter");
        co_await tab.waitFor(isShown("tw-menu", true));
        co_await tab.waitUntilSettled();
        EXPECT_EQ(co_await tab.evaluate(expanded(true)), true);
        EXPECT_EQ(co_await tab.evaluate("document.activeElement?.innerText.trim()"), "Settings…")
            << "opened from the keyboard, the menu takes it at its first entry";
        EXPECT_EQ(co_await tab.evaluate("[...(m => m.closest('[role=menu]') ?? "
                                        "m.querySelector('[role=menu]'))(document.getElementById('tw-menu'))"
                                        ".querySelectorAll('[role=menuitem]')].map(e => e.innerText.trim())"),
                  nlohmann::json::parse(R"(["Settings…", "Show Tidewell", "Advance Focus Timer", "Check for Updates",
                                             "Report Issue", "Quit Tidewell"])"));
        co_await testing::expectAccessibleLightAndDark(tab, "menu");

        for (const MenuStep& step : steps) {
            co_await pressKey(tab, std::string(step.key), std::string(step.code), step.keyCode);
            EXPECT_EQ(co_await tab.evaluate("document.activeElement?.innerText.trim()"), std::string(step.focused))
                << step.key;
        }
        // Escape closes the menu alone and gives the focus back to its button.
        co_await tab.press("Escape");
        co_await tab.waitFor(isShown("tw-menu", false) + " && " + expanded(false) +
                             " && document.activeElement.closest('#tw-menu-button') !== null");

        // Enter opens it again, the arrows pick an entry, and Enter chooses it and closes the menu.
        co_await tab.press("Enter");
        co_await tab.waitFor(isShown("tw-menu", true) + " && " + focusedIs("Settings…"));
        for (int down = 0; down < 4; ++down) co_await pressKey(tab, "ArrowDown", "ArrowDown", 40);
        co_await tab.waitFor(focusedIs("Report Issue"));
        co_await tab.press("Enter");
        co_await tab.waitFor(isShown("tw-menu", false) +
                             " && document.activeElement.closest('#tw-menu-button') !== null");
        EXPECT_EQ(reports, 1);
    }());
}

}  // namespace
}  // namespace tidewell::app
