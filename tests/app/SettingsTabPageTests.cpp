#include "account/Configuration.h"
#include "app/common/LocalDevelopmentEnvironment.h"
#include "app/popover/ContentView.h"

#include "app/support/ServedMenuBarFixture.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "support/browser/AccessibilityAudit.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"
#include "support/platform/appkit/InMemoryOpenPanel.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::BrowserTab;
using testing::chromiumMissing;
using testing::countdownSession;
using testing::HeadlessChromium;
using testing::startOfTest;

std::string js(std::string_view text) {
    return nlohmann::json(text).dump();
}

// The popover's button whose words are `text`, found in the page.
std::string buttonNamed(std::string_view text, std::string_view within = "#tw-popover") {
    return fmt::format("[...document.querySelectorAll('{} button')].find((b) => b.innerText.trim() === {})", within,
                       js(text));
}

// The whole application in a local development build, its real popover in the
// menu-bar page, signed in with setup done, opened in headless Chromium.
class SettingsTabPageTest : public testing::ServedMenuBarFixture {
protected:
    void SetUp() override {
        if (const auto missing = chromiumMissing()) GTEST_SKIP() << *missing;
        components.makePopoverContent = [this](const PopoverContentInputs& inputs) {
            const bool isLocalBuild =
                isLocalDevelopmentEnvironment(resolveBuildEnvironment(info), resolveSignInURL(environment, info));
            return platform::ui::View(ContentView{
                .inputs = inputs, .initialState = {.isAdminPanelExpanded = isLocalBuild}, .services = services});
        };
        // The Deep Work blocklist has an app, so no app setup stands before the tabs.
        MacAppBlockingSelectionStore(components.folder / "Tidewell" / "MacAppBlockingSelections.json", startOfTest,
                                     components.logger())
            .add(MacBlockedApp{.bundleIdentifier = "steam",
                               .displayName = "Steam",
                               .appPath = "/steam.desktop",
                               .bookmarkData = std::nullopt,
                               .addedAt = platform::Instant(startOfTest)},
                 "deep")
            .value();
        ASSERT_TRUE(
            KeychainAuthTokenStore(components.keychain, "service", "account")
                .save(testing::jwt(fmt::format(
                    R"({{"sub":"user_7","email":"ada@example.com","exp":{}}})",
                    std::chrono::duration_cast<std::chrono::seconds>(startOfTest.time_since_epoch() + 24h).count()))));
        delegate.applicationDidFinishLaunching(platform::InMemoryProcessEnvironment{});
        mainActor.runUntilIdle();
        auto& backend = *components.routineBackend;
        backend.blocklistQueries.back()->deliver(
            std::vector{WebsiteBlocklist{.id = "deep", .name = "Deep Work", .urls = {"a.example"}}});
        backend.filterQueries.back()->deliver({});
        backend.routineQueries.back()->deliver(std::vector<ScheduledWebsiteBlockingSession>{});
        backend.settingsQueries.back()->deliver(
            WebsiteBlockingUserSettings{.timezone = "UTC", .hasCompletedOnboarding = true});
        deliver(FocusSession{.id = "session", .state = FocusSessionState::idle, .blocklistIds = {"deep"}});
    }

    void deliver(std::optional<FocusSession> value) {
        components.focusClient->sessionQueries.back()->deliver(value);
        mainActor.runUntilIdle();
    }
    // The blocked domains the browsers were last told of.
    std::vector<std::string> lastAppliedDomains() const {
        const auto& applied = components.websiteController->applied;
        return applied.empty() ? std::vector<std::string>{} : applied.back();
    }

    // The page with the popover open on the settings tab.
    asio::awaitable<BrowserTab> openSettings() {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        // A window with room for the whole page, as on a desktop; the default one cuts off the tab bar.
        nlohmann::json metrics{{"width", 1000}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}};
        co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(metrics));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_await tab.click("#tw-status-item");
        // The closed popover's buttons are in the page too, unseen: a click aimed at one lands on what lies there.
        co_await tab.waitFor(isShown("tw-popover", true));
        co_await clickButton(tab, "Settings");
        co_await tab.waitFor(shows("Session") + " && " + shows("Update user settings"));
        co_return tab;
    }
    // Clicks the button as a pointer would, found again by its stable node id
    // so that a body update meanwhile does not lose it.
    static asio::awaitable<void> clickButton(BrowserTab& tab, std::string_view text,
                                             std::string_view within = "#tw-popover") {
        co_await tab.waitUntilSettled();
        co_await tab.waitFor(buttonNamed(text, within) + " !== undefined");
        const auto node = co_await tab.evaluate("(() => { const b = " + buttonNamed(text, within) +
                                                "; b.scrollIntoView({block: 'center'}); "
                                                "return b.closest('[data-node]').getAttribute('data-node'); })()");
        co_await tab.click(fmt::format("[data-node={}]", js(node.get<std::string>())));
    }
    static std::string shows(std::string_view text) {
        return "document.getElementById('tw-popover').innerText.includes(" + js(text) + ")";
    }
    static std::string stripShows(std::string_view text) {
        return fmt::format("document.getElementById('tw-status-item')?.innerText.trim() === {}", js(text));
    }
    static std::string helpOf(std::string_view button) { return buttonNamed(button) + ".closest('[title]')?.title"; }

    platform::InMemoryProcessEnvironment environment;
    platform::InfoDictionary info{{{"TWBuildEnvironment", std::string("local")}}};
    std::shared_ptr<const PopoverServices> services = std::make_shared<const PopoverServices>(PopoverServices{
        std::make_shared<const AppSelectionServices>(AppSelectionServices{
            mainActor, clock, environment, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
        info, [this](const platform::URL& page) { opened.push_back(page.absoluteString()); },
        std::make_shared<const ErrorDetailsServices>(
            ErrorDetailsServices{std::make_shared<platform::InMemoryPasteboard>(),
                                 *platform::URL::fromString("https://tidewell.test/desktop-auth"),
                                 [this](const platform::URL& page) { opened.push_back(page.absoluteString()); },
                                 platform::Logger("test", "test", std::make_shared<platform::MemoryLogSink>())})});
};

TEST_F(SettingsTabPageTest, SigningOutWhileNothingBlocksReturnsToSignInAndEmptiesEnforcement) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettings();
        co_await tab.waitFor(shows("ada@example.com") + " && " + buttonNamed("Sign out") +
                             ".ariaDisabled !== 'true' && " + helpOf("Sign out") + " === 'Sign out'");
        co_await testing::expectAccessibleLightAndDark(tab, "settings tab");
        co_await clickButton(tab, "Sign out");
        co_await tab.waitFor(shows("Sign in with your existing Tidewell account."));
    }());
    EXPECT_TRUE(lastAppliedDomains().empty());
    EXPECT_EQ(components.auth->token(), nullptr);
}

TEST_F(SettingsTabPageTest, WhileBlockingBothButtonsRefuseAndAForgedPressChangesNothing) {
    const std::string alert = "document.querySelector('[role=alertdialog]')";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettings();
        deliver(countdownSession(FocusSessionState::focus, 1500s));
        co_await tab.waitFor(
            buttonNamed("Sign out") + ".ariaDisabled === 'true' && " + buttonNamed("Quit Tidewell") +
            ".ariaDisabled !== 'true' && " + helpOf("Sign out") +
            " === " + js("Sign out is unavailable while Tidewell is blocking.") + " && " + helpOf("Quit Tidewell") +
            " === " + js("Quit is unavailable while Tidewell is blocking or managing a routine break."));

        // Quit is refused as the menu's and the system's quit requests are: with the guard's alert.
        co_await clickButton(tab, "Quit Tidewell");
        co_await tab.waitFor(alert + "?.innerText.includes('Tidewell is protecting an active boundary') === true");
        EXPECT_EQ(terminations, 0);
        co_await tab.click("[role=alertdialog] button");
        co_await tab.waitFor(alert + " === null");

        // A second socket of the page's own origin presses "Sign out" at the
        // version the server just sent, then collapses the admin panel; the
        // collapse shows that the press before it was handled.
        const auto sent = co_await tab.evaluate(R"js(new Promise((resolve) => {
              const node = )js" + buttonNamed("Sign out") +
                                                R"js(.closest('[data-node]').getAttribute('data-node');
              const panelNode = document.querySelector('#tw-popover details > summary').getAttribute('data-node');
              const address = new URL('socket', location.href);
              address.protocol = 'ws:';
              const socket = new WebSocket(address);
              socket.onmessage = (event) => {
                const message = JSON.parse(event.data);
                if (message.type !== 'body') return;
                socket.send(JSON.stringify({type: 'interaction', node, version: message.version, action: 'press'}));
                socket.send(JSON.stringify({type: 'interaction', node: panelNode, version: message.version,
                                            action: 'expand', value: false}));
                resolve(true);
              };
              socket.onerror = () => resolve(false);
            }))js");
        EXPECT_EQ(sent, true);
        co_await tab.waitFor("!" + shows("Diagnostics"));
    }());
    EXPECT_NE(components.auth->token(), nullptr);
    EXPECT_EQ(lastAppliedDomains(), std::vector<std::string>{"a.example"});
}

TEST_F(SettingsTabPageTest, OpenWebStaysOnOneLineWithinThePopoversWidth) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettings();
        co_await tab.waitUntilSettled();
        // One line box per line the words take.
        const auto layout = co_await tab.evaluate("(() => { const button = " + buttonNamed("Open web") + R"js(;
              const walker = document.createTreeWalker(button, NodeFilter.SHOW_TEXT);
              while (walker.nextNode() && !walker.currentNode.data.includes('Open web')) {}
              const words = document.createRange();
              words.selectNodeContents(walker.currentNode);
              const box = button.getBoundingClientRect();
              const popover = document.getElementById('tw-popover').getBoundingClientRect();
              return [words.getClientRects().length, box.right <= popover.right, popover.width];
            })())js");
        EXPECT_EQ(layout, nlohmann::json::array({1, true, 560}));
    }());
}

TEST_F(SettingsTabPageTest, ALocalBuildOpensTheAdminPanelAndAFocusPreviewShowsInTheStripForFiveSeconds) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettings();
        co_await tab.waitFor(shows("Admin panel") + " && " + shows("Diagnostics") + " && " + shows("user_7"));
        co_await clickButton(tab, "Focus", "#tw-popover details");
        co_await platform::untilTrue([&] { return components.focus->previewSession->has_value(); });
        co_await tab.waitFor(stripShows("25:00"));
        clock.advance(4s);
        co_await tab.waitFor(stripShows("24:56"));
        EXPECT_TRUE(lastAppliedDomains().empty()) << "a preview blocks nothing";
        clock.advance(1s);
        co_await tab.waitFor("document.querySelector('#tw-status-item svg') !== null && " + stripShows(""));
    }());
}

TEST_F(SettingsTabPageTest, TheAdminPanelOpensTheComponentBoardAsASheetAndDoneReturnsToTheSettingsTab) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettings();
        // Room for the whole sheet, which the page keeps within nine tenths of the window.
        nlohmann::json metrics{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
        co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(metrics));
        co_await clickButton(tab, "Open component board", "#tw-popover details");
        co_await tab.waitFor(
            "document.querySelector('[role=dialog]')?.innerText.includes('Tidewell native design "
            "system') === true");
        co_await tab.waitUntilSettled();
        // Its own size, hanging from the popover's top edge, centred on it as far as the window's edge allows.
        const auto placed = co_await tab.evaluate(
            "(() => { const sheet = document.querySelector('[role=dialog]').getBoundingClientRect(); const popover = "
            "document.getElementById('tw-popover').getBoundingClientRect(); return [sheet.width, sheet.height, "
            "Math.round(sheet.left - Math.max(0, popover.left + popover.width / 2 - sheet.width / 2)), "
            "Math.round(sheet.top - popover.top)]; })()");
        EXPECT_EQ(placed, nlohmann::json::array({720, 760, 0, 0}));
        // Every token's name stays whole on its line and its value shows uncut.
        const auto cut = co_await tab.evaluate(
            "[...document.querySelectorAll('[role=dialog] .tw-text')].filter(t => /^(--[a-z-]+|oklch\\(.*\\))$/"
            ".test(t.innerText.trim()) && (t.scrollWidth > t.clientWidth + 1 || t.getClientRects().length > 1 || "
            "t.getBoundingClientRect().height > 1.6 * (parseFloat(getComputedStyle(t).lineHeight) || "
            "1.3 * parseFloat(getComputedStyle(t).fontSize)))).map(t => t.innerText)");
        EXPECT_EQ(cut, nlohmann::json::array());

        co_await clickButton(tab, "Done", "[role=dialog]");
        co_await tab.waitFor("!document.querySelector('[role=dialog]') && " + shows("Update user settings") + " && " +
                             shows("Diagnostics"));
    }());
}

}  // namespace
}  // namespace tidewell::app
