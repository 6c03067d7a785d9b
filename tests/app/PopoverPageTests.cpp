#include "DemoAccount.h"
#include "DemoDeployment.h"
#include "DemoToken.h"
#include "app/MenuBarTesting.h"
#include "app/popover/RoutinesTab.h"
#include "app/popover/SignInCard.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/MenuBarWindow.h"
#include "app/shell/ServedMenuBarWindow.h"
#include "app/support/KeyboardWalk.h"
#include "app/support/PageQueries.h"
#include "app/support/PopoverFixture.h"
#include "design/WaitingForConnectionNotice.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/appkit/SingleInstance.h"
#include "platform/async/SystemClock.h"
#include "platform/foundation/RuntimeFolder.h"
#include "support/browser/AccessibilityAudit.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"
#include "support/browser/TextContrast.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::BrowserTab;
using testing::chromiumMissing;
using testing::expectAccessibleLightAndDark;
using testing::HeadlessChromium;

std::string pageShows(std::string_view text) {
    return "document.body.innerText.includes(" + nlohmann::json(text).dump() + ")";
}
// Clicks the button whose words or tooltip are `text`, as a pointer would,
// once the page shows it: an earlier input's answer may still be on its way.
asio::awaitable<void> clickButton(BrowserTab& tab, std::string_view text) {
    const std::string find =
        "[...document.querySelectorAll('button')].find(b => b.innerText.trim() === " + nlohmann::json(text).dump() +
        " || b.closest('[title]')?.title === " + nlohmann::json(text).dump() +
        " || b.querySelector('[title]')?.title === " + nlohmann::json(text).dump() + ")";
    co_await tab.waitFor(find + " !== undefined");
    // The screen that shows the button may still be growing the popover to its size,
    // which moves the button between the press and the release.
    co_await tab.waitUntilSettled();
    // A pointer reaches only what is on top at the button's centre.
    const auto point = co_await tab.evaluate(
        "(() => { const button = " + find +
        "; button.scrollIntoView({block: 'center'}); const box = button.getBoundingClientRect(); const x = box.left + "
        "box.width / 2, y = box.top + box.height / 2; const top = document.elementFromPoint(x, y); return {x, y, "
        "covering: button.contains(top) ? '' : (top ? top.outerHTML.slice(0, 300) : 'nothing')}; })()");
    if (!point.at("covering").get<std::string>().empty())
        throw std::runtime_error("button " + std::string(text) + " is covered by " +
                                 point.at("covering").get<std::string>());
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        nlohmann::json event = nlohmann::json::object();
        event["type"] = type;
        event["x"] = point.at("x");
        event["y"] = point.at("y");
        event["button"] = "left";
        event["clickCount"] = 1;
        co_await tab.call("Input.dispatchMouseEvent", std::move(event));
    }
}

// Whether the element `element` (a script) lies wholly inside the popover's frame, the outermost box of its size.
std::string insideThePopover(std::string_view element, int height) {
    return "(() => { const popover = [...document.querySelectorAll('.tw-root *')].find(e => e.style.height === '" +
           std::to_string(height) + "px').getBoundingClientRect(); const box = (" + std::string(element) +
           ").getBoundingClientRect(); return box.top >= popover.top - 0.5 && box.bottom <= popover.bottom + 0.5 && "
           "box.left >= popover.left - 0.5 && box.right <= popover.right + 0.5; })()";
}

// Types as a fast typist does: one key every 5 ms, without waiting for the page to answer.
asio::awaitable<void> typeFast(BrowserTab& tab, std::string_view keys) {
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (const char key : keys) {
        nlohmann::json event = nlohmann::json::object();
        event["type"] = "keyDown";
        event["key"] = std::string(1, key);
        event["text"] = std::string(1, key);
        event["windowsVirtualKeyCode"] = key == '.' ? 190 : static_cast<int>(std::toupper(key));
        co_await tab.call("Input.dispatchKeyEvent", event);
        event["type"] = "keyUp";
        event.erase("text");
        co_await tab.call("Input.dispatchKeyEvent", event);
        pause.expires_after(std::chrono::milliseconds(5));
        co_await pause.async_wait(asio::use_awaitable);
    }
}

// Presses Tab, as a keyboard user does, until the focus is on the control that
// `focused` (a script over the focused element `f`) describes.
asio::awaitable<void> tabTo(BrowserTab& tab, const std::string& focused) {
    for (int presses = 0; presses < 40; ++presses) {
        co_await tab.waitUntilSettled();
        const auto reached = co_await tab.evaluate("(f => Boolean(f && f !== document.body && (" + focused +
                                                   ")))(document.activeElement)");
        if (reached.get<bool>()) co_return;
        co_await tab.press("Tab");
    }
    throw std::runtime_error("the Tab key never reaches " + focused);
}

// Presses a key the page's keyboard sends without text: an arrow, Home or End.
asio::awaitable<void> pressArrow(BrowserTab& tab, std::string key, int keyCode) {
    nlohmann::json event{{"type", "keyDown"}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode}};
    co_await tab.call("Input.dispatchKeyEvent", event);
    event["type"] = "keyUp";
    co_await tab.call("Input.dispatchKeyEvent", event);
}

// The focused control is the one whose words, tooltip or label are `name`.
std::string named(std::string_view name) {
    const std::string text = nlohmann::json(name).dump();
    return "[f.innerText?.trim(), f.getAttribute('aria-label'), f.closest('[title]')?.title, "
           "f.querySelector('[title]')?.title].includes(" +
           text + ")";
}

// The popover served on loopback and used in headless Chromium.
class PopoverPageTest : public testing::PopoverFixture {
protected:
    void SetUp() override {
        if (const auto missing = chromiumMissing()) GTEST_SKIP() << *missing;
        host = platform::ui::ViewHost::create(contentView(), mainActor, clock);
        server->serve("popover", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
        pasteboard->copyToActingPage = [this](std::string_view text) {
            return server->copyToClipboardOfActingPage(text);
        };
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    // Signed in, with a routine over the "Workday" blocklist and one app chosen for it; its editor is the
    // page "editor".
    void serveWorkdayRoutineEditor() {
        host = platform::ui::ViewHost::create(workdayRoutineEditor(), mainActor, clock);
        server->serve("editor", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    }

    // The menu-bar window's page with `content` in its open panel, framed as the application shows it.
    std::string serveInPanel(platform::ui::View content) {
        panel->setContent(std::move(content));
        panel->setAppearance({.image = std::nullopt, .title = std::nullopt, .toolTip = "Tidewell"});
        panel->show();
        servedPanel = std::make_unique<ServedMenuBarWindow>(
            panel, mainActor, clock, folder.path(), [](const platform::URL&) { return true; }, logger);
        return servedPanel->server().pageURL(ServedMenuBarWindow::pageName);
    }

    ContentView workdayRoutineEditor() {
        signIn();
        const WebsiteBlocklist workday{.id = "workday", .name = "Workday", .urls = {"news.example"}};
        auto workdayRoutine = routineOver("workday");
        workdayRoutine.blocklists = {workday};
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, workday}, {workdayRoutine});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        const auto routine = macRoutines(*routineStore->snapshot, std::nullopt).front();
        return contentView({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::Routine{routine}}});
    }

    std::unique_ptr<platform::PageServer> server = platform::PageServer::start(mainActor, logger);
    std::shared_ptr<MenuBarWindow> panel = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    std::unique_ptr<ServedMenuBarWindow> servedPanel;
    std::unique_ptr<HeadlessChromium> browser = std::make_unique<HeadlessChromium>(mainActor.context());
};

// The sign-in and loading screens, a suite of their own so that CTest runs them beside the tabs' tests.
class PopoverSignInPageTest : public PopoverPageTest {};

TEST_F(PopoverSignInPageTest, SigningInFromThePopoverLeadsThroughLoadingToTheTabs) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        // The sign-in button shows whole in the popover's own height.
        co_await tab.waitUntilSettled();
        EXPECT_TRUE((co_await tab.evaluate(insideThePopover(
                         "[...document.querySelectorAll('button')].find(b => b.innerText.trim() === 'Sign in')", 340)))
                        .get<bool>());

        co_await expectAccessibleLightAndDark(tab, "signed out");

        co_await clickButton(tab, "Sign in");
        co_await tab.waitFor(pageShows("Signing in"));
        EXPECT_EQ(opened, std::vector<std::string>{"https://tidewell.app/desktop-auth"});
        co_await expectAccessibleLightAndDark(tab, "sign-in pending");

        signIn();
        co_await tab.waitFor(pageShows("Preparing your setup"));
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday"}}, {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        co_await tab.waitFor(pageShows("Deep Work apps") + " && " + pageShows("No app distractions selected."));
        co_await expectAccessibleLightAndDark(tab, "tabs");
        co_await clickButton(tab, "Close Tidewell");
        co_await platform::untilTrue([&] { return closes == 1; });
        EXPECT_EQ(quits, 0);

        setUpdateState(MacUpdateState::required);
        co_await tab.waitFor(pageShows("Update required") + " && !" + pageShows("Deep Work apps"));
        // The header's pill holds the whole address and the version stays on one line.
        co_await tab.waitUntilSettled();
        EXPECT_EQ(co_await tab.evaluate(testing::spillingWrappers("body")), nlohmann::json::array());
        EXPECT_EQ((co_await tab.evaluate("[...document.querySelectorAll('.tw-text')].find(t => "
                                         "t.innerText.startsWith('v')).getClientRects().length"))
                      .get<int>(),
                  1);
        EXPECT_TRUE(
            (co_await tab.evaluate("(() => { const text = [...document.querySelectorAll('.tw-label span')].find(t => "
                                   "t.innerText === 'ada@example.com'); return text.scrollWidth <= text.clientWidth; "
                                   "})()"))
                .get<bool>());
        co_await clickButton(tab, "Update Tidewell");
        co_await platform::untilTrue([&] { return updateChecker->checks == 1; });
    }());
}

TEST_F(PopoverSignInPageTest, AFailedSignInBringsItsNoticeIntoViewAndAnnouncesIt) {
    // The notice: its badge and its two lines.
    const std::string notice =
        "(() => { let notice = [...document.querySelectorAll('.tw-w, .tw-h, .tw-v')].findLast(e => "
        "e.innerText.includes('Sign-in failed') && e.innerText.includes('The sign-in token is missing an "
        "expiration.')); while (!notice.querySelector('.tw-symbol')) notice = notice.parentElement; return notice; "
        "})()";
    // How far, in points, the scroller without bars fades its bottom edge out.
    const std::string fadeBelow =
        "parseFloat(getComputedStyle(document.querySelector('.tw-hidden-bars')).getPropertyValue('--tw-more-below'))";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        // The card alone runs past the popover's bottom edge, and the edge says so.
        co_await tab.waitFor(fadeBelow + " > 0");

        authStore->handleCallbackURL(url("tidewell://auth/callback?token=not-a-token"), clock.now());
        co_await tab.waitFor(pageShows("Sign-in failed") + " && " +
                             pageShows("The sign-in token is missing an expiration."));
        EXPECT_EQ(authStore->token(), nullptr);
        // With no scroll of the user's, the notice comes whole into the popover, and the fade goes at the end.
        co_await tab.waitFor(insideThePopover(notice, 340));
        co_await tab.waitFor(fadeBelow + " === 0");
        co_await tab.waitUntilSettled();
        // Nothing lies over it: the close row floats at the top only.
        const auto covering = co_await tab.evaluate(
            "(() => { const notice = " + notice +
            "; const box = notice.getBoundingClientRect(); const top = "
            "document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2); return "
            "notice.contains(top) ? '' : top?.outerHTML.slice(0, 120) ?? 'nothing'; })()");
        EXPECT_EQ(covering, "");
        // A screen reader announces it: it is an alert, and the only one.
        const auto tree = co_await tab.call("Accessibility.getFullAXTree");
        std::vector<std::string> alerts;
        for (const auto& node : tree.at("nodes")) {
            if (!node.value("ignored", false) && node.contains("role") && node["role"].value("value", "") == "alert")
                alerts.push_back(node.dump());
        }
        EXPECT_EQ(alerts.size(), 1u);
        EXPECT_TRUE((co_await tab.evaluate("(" + notice +
                                           ").closest('[role=alert]')?.innerText.includes('Sign-in failed') === true"))
                        .get<bool>());
    }());
}

TEST_F(PopoverSignInPageTest, TheKeyringNoticeComesIntoViewAndANewSignInClearsAnOlderFailure) {
    // Keychain calls go to a keyring that answers only when the test lets it.
    asio::io_context keyring;
    authStore = AuthStore::create(
        url("https://tidewell.app/desktop-auth"),
        std::make_unique<KeychainAuthTokenStore>(keychain, "com.tidewellworks.macos.auth", "clerk-session-token"),
        signInChecks, clock.now(), std::nullopt, AuthStore::sharedSignInPendingResetDelayNanoseconds,
        [this](const platform::URL& page, std::function<void()>) { opened.push_back(page.absoluteString()); }, clock,
        logger, AuthStore::KeychainCalls{mainActor.context().get_executor(), keyring.get_executor()});
    keyring.poll();
    host = platform::ui::ViewHost::create(contentView(), mainActor, clock);
    server->serve("keyring", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    // The notice: its badge and its two lines.
    const std::string notice =
        "(() => { let notice = [...document.querySelectorAll('.tw-w, .tw-h, .tw-v')].findLast(e => "
        "e.innerText.includes('Waiting for the keyring') && e.innerText.includes('If it asks for its password')); "
        "while (!notice.querySelector('.tw-symbol')) notice = notice.parentElement; return notice; })()";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("keyring"));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        // The browser hands back a good token, which the keyring does not keep in time. It has not given what it
        // keeps yet either, so the deployment is asked first.
        authStore->signIn();
        authStore->handleCallbackURL(url("tidewell://auth/callback?token=" + tokenText()), clock.now());
        signInChecks->acceptEveryToken();
        clock.advance(3s);
        co_await tab.waitFor(pageShows(SignInCard::keychainWaitTitle) + " && " + pageShows("Signing in"));
        // With no scroll of the user's, the notice comes whole into the popover's visible height, as a status.
        co_await tab.waitFor(insideThePopover(notice, 340));
        EXPECT_TRUE((co_await tab.evaluate("(" + notice + ").closest('[role=status]') !== null")).get<bool>());
        co_await expectAccessibleLightAndDark(tab, "waiting for the keyring");
        keyring.restart();
        keyring.poll();
        co_await tab.waitFor("!" + pageShows(SignInCard::keychainWaitTitle));
        EXPECT_NE(authStore->token(), nullptr);

        authStore->signOut();
        keyring.restart();
        keyring.poll();
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        authStore->handleCallbackURL(url("tidewell://auth/callback?token=not-a-token"), clock.now());
        co_await tab.waitFor(pageShows("Sign-in failed"));
        co_await clickButton(tab, "Sign in");
        co_await tab.waitFor(pageShows("Signing in") + " && !" + pageShows("Sign-in failed"));
    }());
}

// WCAG's text spacing, as a user's own style sheet sets it: neither the page's styles nor its security policy
// keep it out.
asio::awaitable<void> spaceTextAsTheUserAsks(BrowserTab& tab) {
    co_await tab.call("DOM.enable");
    co_await tab.call("CSS.enable");
    const auto frames = co_await tab.call("Page.getFrameTree");
    nlohmann::json inFrame = nlohmann::json::object();
    inFrame["frameId"] = frames.at("frameTree").at("frame").at("id");
    const auto sheet = co_await tab.call("CSS.createStyleSheet", std::move(inFrame));
    nlohmann::json rules = nlohmann::json::object();
    rules["styleSheetId"] = sheet.at("styleSheetId");
    rules["text"] =
        "* { line-height: 1.5 !important; letter-spacing: 0.12em !important; word-spacing: 0.16em !important; } "
        "p { margin-bottom: 2em !important; }";
    co_await tab.call("CSS.setStyleSheetText", std::move(rules));
}

// The words of the notices that hold `text` that lie hidden, cut by their own lines' limit or by a box around
// them, up to the notice's card.
std::string hiddenWordsOfNoticesWith(std::string_view text) {
    return "[...document.querySelectorAll('.tw-text')].filter(t => t.innerText.includes(" +
           nlohmann::json(text).dump() +
           ")).filter(t => { for (let e = t; e && !e.querySelector('.tw-symbol'); e = e.parentElement) if "
           "(getComputedStyle(e).overflow !== 'visible' && e.scrollHeight > e.clientHeight + 1) return true; "
           "return false; }).map(t => t.innerText)";
}

TEST_F(PopoverSignInPageTest, UnderTheUsersTextSpacingTheNoticesGrowRatherThanLoseTheirWords) {
    using namespace platform::ui;
    // As wide as the popover shows them.
    host = ViewHost::create(VStack({WaitingForConnectionNotice{"Your routine change is saved once it is back, while "
                                                               "Tidewell keeps running."},
                                    WaitingForConnectionNotice{"Your timer change is sent once it is back, while "
                                                               "Tidewell keeps running."},
                                    WaitingForConnectionNotice{"Your changes are saved once it is back while Tidewell "
                                                               "runs, also after Cancel."}},
                                   HorizontalAlignment::leading, 12)
                                .padding(20)
                                .frame(Frame::fixed(540, 560, Alignment::topLeading())),
                            mainActor, clock);
    server->serve("notices", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    // Held outside the coroutine: GCC 12 cannot keep an initializer list in its frame.
    const std::array<const char*, 2> lastWords{"keeps running", "also after Cancel"};
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("notices"));
        co_await tab.waitFor(pageShows("while Tidewell keeps running."));
        co_await spaceTextAsTheUserAsks(tab);
        co_await tab.waitFor("getComputedStyle(document.querySelector('.tw-text')).wordSpacing !== '0px'");
        co_await tab.waitUntilSettled();
        for (const char* words : lastWords)
            EXPECT_EQ(co_await tab.evaluate(hiddenWordsOfNoticesWith(words)), nlohmann::json::array()) << words;
    }());
}

TEST_F(PopoverSignInPageTest, EnterOnSignInKeepsTheFocusOnTheBusyButtonUntilTheSignInFails) {
    // The pressed button, now waiting: dimmed, focused, with its rounded ring.
    const std::string busy =
        "(f => f.matches('button') && f.innerText.trim() === 'Signing in' && f.ariaDisabled === 'true' && "
        "f.matches(':focus-visible') && getComputedStyle(f).borderTopLeftRadius === '6px')(document.activeElement)";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        nlohmann::json focus{{"enabled", true}};
        co_await tab.call("Emulation.setFocusEmulationEnabled", std::move(focus));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        co_await tabTo(tab, named("Sign in"));
        co_await tab.press("Enter");
        co_await tab.waitFor(pageShows("Signing in"));
        co_await tab.waitUntilSettled();
        EXPECT_TRUE((co_await tab.evaluate(busy)).get<bool>());
        // Pressed again while it waits, it does nothing and keeps the focus.
        co_await tab.press("Enter");
        co_await tab.waitUntilSettled();
        EXPECT_TRUE((co_await tab.evaluate(busy)).get<bool>());
        EXPECT_EQ(opened.size(), 1u);

        authStore->handleCallbackURL(url("tidewell://auth/callback?token=not-a-token"), clock.now());
        co_await tab.waitFor(pageShows("Sign-in failed"));
        co_await tab.waitFor("(f => " + named("Sign in") + " && f.ariaDisabled === null)(document.activeElement)");
    }());
}

TEST_F(PopoverSignInPageTest, TheFocusCardUnderItsLoadingOverlayIsOutOfReachUntilItLifts) {
    // The controls the keyboard reaches, by name; those of them the loading card lies over; and whether it lies
    // over the focused one.
    const std::string name = "e.innerText.trim() || e.getAttribute('aria-label') || e.title";
    const std::string reached = testing::keyboardControls("document") + ".map(e => " + name + ")";
    const std::string under =
        "const underTheCard = (e) => { const layer = [...document.querySelectorAll('.tw-layer')].find(l => "
        "l.innerText.includes('Updating timer')); const card = layer.getBoundingClientRect(); const box = "
        "e.getBoundingClientRect(); const x = box.left + box.width / 2, y = box.top + box.height / 2; return e !== "
        "document.body && !layer.contains(e) && x > card.left && x < card.right && y > card.top && y < card.bottom; "
        "};";
    const std::string reachedUnderTheCard = "(() => { " + under + " return " + testing::keyboardControls("document") +
                                            ".filter(underTheCard).map(e => " + name + "); })()";
    const std::string focusUnderTheCard = "(() => { " + under + " return underTheCard(document.activeElement); })()";
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        focusSessionStore->state = FocusSessionStore::State::loaded(FocusSession{.id = "session-1"});
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        nlohmann::json focus{{"enabled", true}};
        co_await tab.call("Emulation.setFocusEmulationEnabled", std::move(focus));
        co_await tab.waitFor(pageShows("Start focus"));
        co_await tabTo(tab, named("Start focus"));
        const nlohmann::json before = co_await tab.evaluate(reached);

        const auto pressStartAndHold = [&]() -> asio::awaitable<void> {
            focusClient->mutations.hold();
            co_await tab.press("Enter");
            co_await tab.waitFor(pageShows("Updating timer"));
            co_await tab.waitUntilSettled();
        };
        const auto releaseAndWaitForTheStartButton = [&]() -> asio::awaitable<void> {
            focusClient->mutations.release();
            co_await tab.waitFor("!document.querySelector('[inert]:not([data-leaving])')");
            co_await tab.waitFor("(f => " + named("Start focus") + ")(document.activeElement)");
        };

        co_await pressStartAndHold();
        // The card's controls are still drawn, dimmed, under the loading card; none is within the keyboard's reach.
        EXPECT_TRUE((co_await tab.evaluate(pageShows("Add apps"))).get<bool>());
        EXPECT_EQ(co_await tab.evaluate(reachedUnderTheCard), nlohmann::json::array());
        // A screen reader reads the loading card, and none of the controls it covers.
        std::vector<std::string> read;
        bool cardRead = false;
        const nlohmann::json tree = co_await tab.call("Accessibility.getFullAXTree");
        for (const auto& node : tree.at("nodes")) {
            if (node.value("ignored", false) || !node.contains("role")) continue;
            const std::string readName = node.contains("name") ? node["name"].value("value", "") : "";
            cardRead = cardRead || readName == "Updating timer";
            if (testing::isControlRole(node["role"].value("value", ""))) read.push_back(readName);
        }
        EXPECT_TRUE(cardRead);
        for (const char* covered : {"Open deep work settings", "Learn about Deep Work", "Add apps"})
            EXPECT_EQ(std::ranges::count(read, covered), 0) << covered << " is read under the loading card";
        co_await expectAccessibleLightAndDark(tab, "focus card under its loading card");
        // Once it lifts, the pressed control has the focus again and every control its Tab stop.
        co_await releaseAndWaitForTheStartButton();
        EXPECT_EQ(co_await tab.evaluate(reached), before);

        // Tab, pressed all the way round while the card lies there, never lands under it.
        co_await pressStartAndHold();
        const int stops = (co_await tab.evaluate(reached + ".length")).get<int>();
        for (int press = 1; press <= stops + 1; ++press) {
            co_await tab.press("Tab");
            EXPECT_FALSE((co_await tab.evaluate(focusUnderTheCard)).get<bool>()) << "Tab " << press;
        }
        focusClient->mutations.release();
        co_await tab.waitFor("!document.querySelector('[inert]:not([data-leaving])')");
    }());
}

// The whole application, its popover served on loopback and used in headless
// Chromium, against the demo deployment on loopback, on the real clock; a
// later start of the real program hands it the sign-in callback.
class MainRoadPageTest : public ::testing::Test {
protected:
    MainRoadPageTest() {
        components.deployment = std::make_shared<ConvexFocusSessionClient>(
            platform::URL::fromString(deployment->url()).value(), mainActor, clock);
        components.shownStatusItem = window;
        components.shownPopover = window;
        components.makePopoverContent = [services = services](const PopoverContentInputs& inputs) {
            return platform::ui::View(ContentView{.inputs = inputs, .initialState = {}, .services = services});
        };
        runtimeEnvironment.set("XDG_RUNTIME_DIR", folder.path().string());
        auto claim = platform::SingleInstance::claim(
            mainActor,
            *platform::ensureRuntimeFolder(platform::StandardDirectories(runtimeEnvironment)) / instanceSocketName,
            "show", logger);
        instance = std::move(std::get<std::unique_ptr<platform::SingleInstance>>(claim.value()));
        instance->setMessageHandler([this](const std::string& message) { delegate.receiveFromSecondStart(message); });
    }

    void SetUp() override {
        if (const auto missing = chromiumMissing()) GTEST_SKIP() << *missing;
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    // Starts the program again with `argument`, as the browser does with the
    // sign-in callback; returns its exit status once it has handed it over.
    int startAgain(const std::string& argument) const {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            if (!std::string_view(*variable).starts_with("XDG_RUNTIME_DIR=")) variables.emplace_back(*variable);
        }
        variables.push_back("XDG_RUNTIME_DIR=" + folder.path().string());
        std::vector<char*> block;
        for (std::string& variable : variables) block.push_back(variable.data());
        block.push_back(nullptr);
        std::string program = TIDEWELL_PROGRAM;
        std::string copy = argument;
        char* arguments[] = {program.data(), copy.data(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, block.data()) != 0) return -1;
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The account's applications are already chosen, so no setup stands between sign-in and the tabs.
    void chooseAnApp() {
        components.selections->add(MacBlockedApp{.bundleIdentifier = "steam",
                                                 .displayName = "Steam",
                                                 .appPath = "/usr/share/applications/steam.desktop",
                                                 .bookmarkData = std::nullopt,
                                                 .addedAt = clock.now()},
                                   "blocklist_distractions");
    }

    platform::MainActor mainActor;
    platform::SystemClock clock{mainActor};
    testing::TemporaryFolder folder;
    platform::Logger logger{"tests", "main road", std::make_shared<platform::MemoryLogSink>()};
    std::shared_ptr<const localdeployment::DemoTokenMinter> minter =
        std::make_shared<localdeployment::DemoTokenMinter>("https://demo.tidewell.invalid");
    std::unique_ptr<localdeployment::DemoDeployment> deployment = localdeployment::DemoDeployment::start(
        localdeployment::DemoAccount::open(folder / "account.json", clock, logger),
        localdeployment::DemoAccount::startNew(clock, logger), minter, mainActor, clock, 0);
    platform::InMemoryProcessEnvironment environment;
    platform::InMemoryProcessEnvironment runtimeEnvironment;
    platform::InfoDictionary info{{{"CFBundleVersion", std::string("42")}}};
    std::shared_ptr<const PopoverServices> services = std::make_shared<const PopoverServices>(PopoverServices{
        std::make_shared<const AppSelectionServices>(AppSelectionServices{
            mainActor, clock, environment, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
        info, [](const platform::URL&) {},
        std::make_shared<const ErrorDetailsServices>(
            ErrorDetailsServices{std::make_shared<platform::InMemoryPasteboard>(),
                                 platform::URL::fromString("https://tidewell.test/desktop-auth").value(),
                                 [](const platform::URL&) {}, logger})});
    testing::InMemoryAppComponents components{mainActor, clock};
    std::shared_ptr<TidewellCommandCenter> commandCenter = std::make_shared<TidewellCommandCenter>();
    std::shared_ptr<MenuBarWindow> window = std::make_shared<MenuBarWindow>(commandCenter);
    ServedMenuBarWindow served{window, mainActor, clock, folder.path(), [](const platform::URL&) { return true; },
                               logger};
    AppDelegate delegate{components, *commandCenter, mainActor, clock};
    std::unique_ptr<platform::SingleInstance> instance;
    HeadlessChromium browser{mainActor.context()};
};

TEST_F(MainRoadPageTest, ANewcomerSignsInThroughALaterStartAndStartsAFocusSession) {
    delegate.applicationDidFinishLaunching(environment);
    const std::string callback = "tidewell://auth/callback?token=";
    const std::string token = minter->mint(clock.now());
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));

        EXPECT_EQ(startAgain(callback + "not-a-token"), 0);
        co_await tab.waitFor(pageShows("Sign-in failed"));

        chooseAnApp();
        EXPECT_EQ(startAgain(callback + token), 0);
        co_await tab.waitFor(pageShows("Start focus") + " && !" + pageShows("Sign-in failed"));

        co_await clickButton(tab, "Start focus");
        co_await tab.waitFor(pageShows("Focus running") + " && " + pageShows("Stop focusing"));
        co_await expectAccessibleLightAndDark(tab, "focus running");
        // The strip counts down on the app's own refresh, a second at a time.
        co_await tab.waitFor("/^\\d+:\\d\\d$/.test(document.getElementById('tw-status-item').innerText.trim())");
        const std::string first =
            (co_await tab.evaluate("document.getElementById('tw-status-item').innerText.trim()")).get<std::string>();
        co_await tab.waitFor("(t => /^\\d+:\\d\\d$/.test(t) && t !== " + nlohmann::json(first).dump() +
                             ")(document.getElementById('tw-status-item').innerText.trim())");
        EXPECT_TRUE(window->isShown());
    }());
}

// Sign in, start focus, stop it through its alert, change a routine and open
// Settings with Tab, Enter, Space and Escape alone, checking where the focus is at each step.
TEST_F(MainRoadPageTest, TheMainRoadIsWalkedWithTheKeyboardAlone) {
    delegate.applicationDidFinishLaunching(environment);
    chooseAnApp();
    const std::string token = minter->mint(clock.now());
    const std::string inAlert = "f.closest('[role=alertdialog]') !== null";
    const std::string selectedTab = "document.querySelector('[role=tab][aria-selected=true]')?.innerText.trim()";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        nlohmann::json focus = nlohmann::json::object();
        focus["enabled"] = true;
        co_await tab.call("Emulation.setFocusEmulationEnabled", std::move(focus));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");

        co_await tabTo(tab, "f.closest('#tw-status-item') !== null");
        // The ring around the focused control is drawn in the design's ring colour.
        const auto ring = co_await tab.evaluate(
            "(s => [s.outlineStyle, ...s.outlineColor.match(/[\\d.]+/g).slice(0, 3).map(Math.round)])"
            "(getComputedStyle(document.activeElement))");
        EXPECT_EQ(ring, nlohmann::json::array({"solid", 97, 28, 105}));
        co_await tab.press("Enter");
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        co_await tabTo(tab, named("Sign in"));
        co_await tab.press("Enter");
        co_await tab.waitFor(pageShows("Signing in"));
        co_await tab.waitFor("(f => f.innerText.trim() === 'Signing in')(document.activeElement)");
        delegate.open({platform::URL::fromString("tidewell://auth/callback?token=" + token).value()});

        co_await tab.waitFor(pageShows("Deep Work apps"));
        co_await tabTo(tab, named("Start focus"));
        co_await tab.press(" ");
        co_await tab.waitFor(pageShows("Focus running"));
        // The focus stays where the pressed control stood: on the one that took its place.
        co_await tab.waitFor("(f => " + named("Stop focusing") + ")(document.activeElement)");

        // The alert takes the focus; Escape answers it with its cancel choice and the focus goes back.
        // A session is stopped rather than cancelled once it has run ten seconds.
        co_await tab.waitFor(
            "[...document.querySelectorAll('button')].some(b => b.innerText.trim() === 'Stop focusing')");
        co_await tabTo(tab, named("Stop focusing"));
        co_await tab.press("Enter");
        co_await tab.waitFor("(f => f && " + inAlert +
                             " && f.innerText.trim() === 'Keep focusing')(document.activeElement)");
        co_await tab.press("Escape");
        co_await tab.waitFor("document.querySelector('[role=alertdialog]') === null");
        co_await tab.waitFor("(f => " + named("Stop focusing") + ")(document.activeElement)");
        EXPECT_TRUE((co_await tab.evaluate(pageShows("Focus running"))).get<bool>());
        co_await tab.press("Enter");
        co_await tab.waitFor("(f => f && " + inAlert + ")(document.activeElement)");
        co_await tabTo(tab, inAlert + " && " + named("Stop focusing"));
        co_await tab.press("Enter");
        co_await tab.waitFor("document.querySelector('[role=alertdialog]') === null && !" + pageShows("Focus running"));
        // The alert gives the focus back to the control that took the pressed one's place: the break offer's first.
        co_await tab.waitFor("(f => " + named("Skip") + ")(document.activeElement)");

        // The tab bar is one stop, on the chosen tab; the arrow keys reach the others.
        co_await tabTo(tab, "f.getAttribute('role') === 'tab'");
        co_await pressArrow(tab, "ArrowRight", 39);
        co_await tab.waitFor("(f => " + named("Routines") + ")(document.activeElement)");
        co_await tab.press(" ");
        co_await tab.waitFor(pageShows("Available blocking routines.") + " && " + pageShows("Wind down"));
        EXPECT_EQ(co_await tab.evaluate(selectedTab), nlohmann::json("Routines"));
        // The chosen tab keeps the focus while the screen under it changes.
        EXPECT_TRUE((co_await tab.evaluate("(f => f.getAttribute('role') === 'tab' && " + named("Routines") +
                                           ")(document.activeElement)"))
                        .get<bool>());
        co_await tabTo(tab, named("Edit Wind down"));
        co_await tab.press("Enter");
        co_await tab.waitFor(pageShows("Custom sites"));
        // A new screen starts the keyboard at its first control.
        co_await tab.waitFor("(f => " + named("Cancel") + ")(document.activeElement)");
        co_await tabTo(tab, "f.placeholder === 'example.com'");
        co_await typeFast(tab, "walk.example");
        co_await tab.press("Enter");
        co_await tab.waitFor("document.querySelector('[title=\"Remove walk.example\"]') !== null");
        EXPECT_EQ((co_await tab.evaluate("document.activeElement.placeholder + '|' + document.activeElement.value")),
                  "example.com|");
        co_await tabTo(tab, named("Save"));
        co_await tab.press("Enter");
        // A saved routine's editor leads back to the list, and the focus to the row that opened it.
        co_await tab.waitFor(pageShows("Available blocking routines.") + " && !" + pageShows("Custom sites"));
        co_await tab.waitFor("(f => " + named("Edit Wind down") + ")(document.activeElement)");

        co_await tabTo(tab, "f.getAttribute('role') === 'tab'");
        co_await pressArrow(tab, "End", 35);
        co_await tab.waitFor("(f => " + named("Settings") + ")(document.activeElement)");
        co_await tab.press("Enter");
        co_await tab.waitFor(pageShows("Profile and account settings are managed on the website."));
        EXPECT_EQ(co_await tab.evaluate(selectedTab), nlohmann::json("Settings"));

        co_await tab.press("Escape");
        co_await tab.waitFor("!document.getElementById('tw-popover').checkVisibility({opacityProperty: true})");
        // The focus goes back to the status item that opened the popover.
        co_await tab.waitFor("document.activeElement?.closest('#tw-status-item') !== null");
    }());
}

TEST_F(MainRoadPageTest, ANewAccountSetUpOnThisMachineBlocksTheChosenAppOnceFocusStarts) {
    // One installed application to choose.
    environment.set("XDG_DATA_HOME", (folder / "home").string());
    environment.set("XDG_DATA_DIRS", (folder / "share").string());
    std::filesystem::create_directories(folder / "share" / "applications");
    std::ofstream(folder / "share" / "applications" / "steam.desktop")
        << "[Desktop Entry]\nType=Application\nName=Steam\nExec=steam\n";
    components.application.shouldTerminate = [this] { return delegate.applicationShouldTerminate(); };
    delegate.applicationDidFinishLaunching(environment);
    const std::string token = minter->mint(clock.now(), localdeployment::newDemoUser);
    delegate.open({platform::URL::fromString("tidewell://auth/callback?token=" + token).value()});
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(pageShows("Finish setup on the web"));
        co_await expectAccessibleLightAndDark(tab, "onboarding: setup on the web");
        // The account's focus session is made before its setup, as it is for every newcomer.
        co_await platform::untilTrue([&] { return components.focus->session().has_value(); });
        deployment->completeWebOnboarding(localdeployment::newDemoUser.subject);

        co_await tab.waitFor(pageShows("Choose apps for this Mac"));
        co_await expectAccessibleLightAndDark(tab, "onboarding: apps for this machine");
        co_await clickButton(tab, "Select apps");
        co_await tab.waitFor(pageShows("Steam"));
        co_await expectAccessibleLightAndDark(tab, "onboarding: app selection");
        co_await clickButton(tab, "Add Steam");
        co_await tab.waitFor("document.querySelector('[title=\"Remove Steam\"]') !== null");
        co_await clickButton(tab, "Done");
        co_await clickButton(tab, "Set up this Mac");
        co_await tab.waitFor(pageShows("You're all ready to go."));
        co_await expectAccessibleLightAndDark(tab, "onboarding: ready");
        co_await clickButton(tab, "Go to Focus");
        co_await clickButton(tab, "Start focus");
        co_await tab.waitFor(pageShows("Focus running"));

        co_await platform::untilTrue([&] {
            const auto& applied = components.appController->applied;
            return !applied.empty() && applied.back() == std::vector<std::string>{"steam"};
        });
        EXPECT_EQ(delegate.applicationShouldTerminate(), platform::TerminateReply::terminateCancel);
        // Whatever the time of day (the account's routines block the app in office hours too), the
        // focus session itself blocks it.
        const auto session = components.focus->session();
        EXPECT_TRUE(session && !session->blocklistIds.empty());
        const auto active = delegate.menuBarController()->appBlockingEnforcementStore()->state().activeBlocklistIds;
        for (const auto& id : session.value_or(FocusSession{}).blocklistIds)
            EXPECT_NE(std::ranges::find(active, id), active.end()) << id;
    }());
}

TEST_F(PopoverPageTest, TheRoutinesTabMarksTheRunningRoutineAndARowOpensItsEditor) {
    // Monday 10:00 in the account's zone: inside the workday routine's window.
    clock.setNow(launch + std::chrono::hours(1));
    auto evening = routineOver("workday");
    evening.id = "evening";
    evening.name = "Evening Reading";
    evening.startTimeHour = 19;
    evening.endTimeHour = 22;
    // The tab by itself, served next to the popover, so the test can read where a click leads.
    PopoverState tabState;
    const auto tabHost = platform::ui::ViewHost::create(
        RoutinesTab{contentView().inputs.stores, services,
                    platform::ui::Binding<PopoverState>{[&] { return tabState; },
                                                        [&](PopoverState changed) { tabState = changed; }}},
        mainActor, clock);
    server->serve("routines", std::make_shared<platform::ServedWindow>(tabHost, "Routines", logger));
    const auto isMarked = [](std::string_view title) {
        return "[...document.querySelectorAll('button')].some(b => (b.closest('[title]')?.title === " +
               nlohmann::json("Edit " + std::string(title)).dump() +
               " || b.querySelector('[title]')?.title === " + nlohmann::json("Edit " + std::string(title)).dump() +
               ") && b.innerText.split('\\n').map(l => l.trim()).includes('On'))";
    };

    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday"), evening});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Deep Work apps"));
        co_await clickButton(tab, "Routines");
        co_await tab.waitFor(pageShows("Available blocking routines.") + " && " + pageShows("Evening Reading"));
        co_await tab.waitFor(isMarked("Workday Routine"));
        co_await expectAccessibleLightAndDark(tab, "routines");
        EXPECT_FALSE((co_await tab.evaluate(isMarked("Evening Reading"))).get<bool>());

        BrowserTab routines = co_await browser->open(server->pageURL("routines"));
        co_await routines.waitFor(pageShows("Evening Reading"));
        co_await clickButton(routines, "Edit Evening Reading");
        co_await platform::untilTrue([&] { return tabState.detailScreen.has_value(); });
        const auto* screen = std::get_if<PopoverDetailScreen::Routine>(&tabState.detailScreen->value);
        EXPECT_TRUE(screen && screen->routine.id == "evening");
    }());
}

TEST_F(PopoverPageTest, EachRunningRoutinesStatusDotStandsOutFromItsCardInBothAppearances) {
    // Monday 10:00 in the account's zone: every routine below runs, one for each card theme.
    clock.setNow(launch + std::chrono::hours(1));
    std::vector<ScheduledWebsiteBlockingSession> routines;
    for (const char* title : {"Workday Routine", "Permanent Routine", "Rest Routine", "Deep Work", "Evening Reading"}) {
        auto routine = routineOver("workday");
        routine.id = title;
        routine.name = title;
        routines.push_back(std::move(routine));
    }
    // The dot before each running routine's "On".
    const std::string dots = "[style^=\"width:7px;height:7px;\"] > *";
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}}, routines);
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Deep Work apps"));
        co_await clickButton(tab, "Routines");
        co_await tab.waitFor("document.querySelectorAll(" + nlohmann::json(dots).dump() + ").length === 5");
        for (const bool dark : {false, true}) {
            co_await tab.preferDark(dark);
            co_await tab.waitFor(std::string("document.documentElement.dataset.appearance === '") +
                                 (dark ? "dark" : "light") + "'");
            EXPECT_EQ(co_await testing::indicatorsBelowContrast(tab, dots), std::vector<std::string>{})
                << (dark ? "dark" : "light");
        }
    }());
}

// Where the open sheet stands against the popover: its width, its top less
// the popover's, and its left less where it is centred on the popover.
constexpr std::string_view sheetPlace =
    "(() => { const sheet = document.querySelector('[role=dialog]').getBoundingClientRect(); const popover = "
    "document.getElementById('tw-popover').getBoundingClientRect(); return [Math.round(sheet.width), "
    "Math.round(sheet.top - popover.top), Math.round(sheet.left - Math.max(0, popover.left + popover.width / 2 - "
    "sheet.width / 2))]; })()";

TEST_F(PopoverPageTest, TheDeepWorkSheetKeepsTheKeyboardAndItsPlaceThroughAnAppearanceChange) {
    // Its own width, hanging from the popover's top edge, centred on it.
    const nlohmann::json hanging = nlohmann::json::parse("[520, 0, 0]");
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "deep-work"));
        BrowserTab tab = co_await browser->open(serveInPanel(contentView()));
        nlohmann::json metrics{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
        co_await tab.call("Emulation.setDeviceMetricsOverride", std::move(metrics));
        co_await tab.preferDark(false);
        co_await tab.waitFor(pageShows("Deep Work apps"));
        co_await clickButton(tab, "Learn about Deep Work");
        const std::string sheet = "document.querySelector('[role=dialog]')";
        co_await tab.waitFor(sheet + "?.innerText.includes('Uninterrupted time') === true");
        co_await tab.waitUntilSettled();
        EXPECT_EQ(co_await tab.evaluate(std::string(sheetPlace)), hanging);
        co_await testing::expectTabCyclesInside(tab, sheet);

        // A change of appearance writes the whole page again; the sheet stays where it hung.
        co_await tab.preferDark(true);
        co_await tab.waitFor("document.documentElement.dataset.appearance === 'dark'");
        co_await tab.waitUntilSettled();
        EXPECT_EQ(co_await tab.evaluate(std::string(sheetPlace)), hanging);
        co_await testing::expectTabCyclesInside(tab, sheet);

        co_await tab.press("Escape");
        co_await tab.waitFor(sheet +
                             " === null && document.activeElement?.closest('[title=\"Learn about Deep Work\"]')");
        EXPECT_EQ(co_await tab.evaluate("document.querySelector('[data-behind-modal], [inert] #tw-status-item')"),
                  nullptr);
    }());
}

TEST_F(PopoverPageTest, TheBreathingSheetKeepsTheKeyboardInside) {
    // Monday 10:00 in the account's zone: inside the workday routine's window.
    clock.setNow(launch + std::chrono::hours(1));
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        BrowserTab tab = co_await browser->open(serveInPanel(contentView()));
        co_await tab.waitFor(pageShows("Deep Work apps"));
        co_await clickButton(tab, "Routines");
        co_await clickButton(tab, "Take a 10-minute break");
        const std::string sheet = "document.querySelector('[role=dialog]')";
        co_await tab.waitFor(sheet + "?.innerText.includes('Take a breath first') === true");
        // The start button, disabled until the pause is over, is reached and read as dimmed, as the keyboard finds it.
        EXPECT_EQ(
            co_await tab.evaluate(testing::keyboardControls(sheet) + ".map(e => [e.innerText.trim(), e.ariaDisabled])"),
            nlohmann::json::parse(R"([["Cancel", null], ["Still want to take a break?", "true"]])"));
        co_await testing::expectTabCyclesInside(tab, sheet);
        co_await tab.press("Escape");
        co_await tab.waitFor(sheet + " === null");
    }());
}

// A key and the tab it moves the focus to.
struct TabStep {
    std::string key;
    int keyCode;
    std::string focused;
};

TEST_F(PopoverPageTest, TheTabBarIsOneTabStopWhoseTabsTheArrowKeysMoveBetween) {
    const std::vector<TabStep> steps{{"ArrowRight", 39, "Routines"}, {"ArrowRight", 39, "Settings"},
                                     {"ArrowRight", 39, "Focus"},    {"ArrowLeft", 37, "Settings"},
                                     {"Home", 36, "Focus"},          {"End", 35, "Settings"},
                                     {"ArrowLeft", 37, "Routines"}};
    const std::string focusedTab =
        "(f => f.getAttribute('role') === 'tab' ? f.innerText.trim() : null)(document.activeElement)";
    const std::string selectedTab = "document.querySelector('[role=tab][aria-selected=true]')?.innerText.trim()";
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "deep-work"));
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Deep Work apps"));
        const auto stops = co_await tab.evaluate(
            "[...document.querySelectorAll('[role=tablist] [role=tab]')].map(t => [t.innerText.trim(), t.tabIndex])");
        EXPECT_EQ(stops, nlohmann::json::parse(R"([["Focus", 0], ["Routines", -1], ["Settings", -1]])"));
        co_await tabTo(tab, "f.getAttribute('role') === 'tab'");

        for (const TabStep& step : steps) {
            co_await pressArrow(tab, step.key, step.keyCode);
            EXPECT_EQ(co_await tab.evaluate(focusedTab), step.focused) << step.key;
        }
        // Moving the focus chooses nothing; Space chooses the focused tab, which keeps the one tab stop.
        EXPECT_EQ(co_await tab.evaluate(selectedTab), "Focus");
        co_await tab.press(" ");
        co_await tab.waitFor(pageShows("Available blocking routines."));
        EXPECT_EQ(co_await tab.evaluate(selectedTab), "Routines");
        EXPECT_EQ(co_await tab.evaluate(focusedTab), "Routines");
        EXPECT_EQ(co_await tab.evaluate("[...document.querySelectorAll('[role=tab]')].filter(t => t.tabIndex === 0)"
                                        ".map(t => t.innerText.trim())"),
                  nlohmann::json::parse(R"(["Routines"])"));
    }());
}

TEST_F(PopoverPageTest, CopyDetailsPutsTheRedactedDetailsOnTheBrowsersClipboard) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        const std::string origin = "http://127.0.0.1:" + std::to_string(server->port());
        nlohmann::json permissions = nlohmann::json::object();
        permissions["origin"] = origin;
        permissions["permissions"] = nlohmann::json::array({"clipboardReadWrite", "clipboardSanitizedWrite"});
        co_await browser->call("Browser.grantPermissions", std::move(permissions));
        // A headless page never has the focus a clipboard write needs unless told to.
        nlohmann::json focus = nlohmann::json::object();
        focus["enabled"] = true;
        co_await tab.call("Emulation.setFocusEmulationEnabled", std::move(focus));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        signIn();
        co_await tab.waitFor(pageShows("Preparing your setup"));
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday"}}, {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        co_await tab.waitFor(pageShows("Deep Work apps"));
        focusSessionStore->state = FocusSessionStore::State::error("Unauthorized: Bearer abc.def.ghi\nretry later");
        co_await tab.waitFor(pageShows("Error details"));
        // The disclosure shows its own chevron, not the browser's marker, and turns it down once open.
        const std::string chevron =
            "(() => { const summary = document.querySelector('summary[data-node]'); return "
            "getComputedStyle(summary).display + ' ' + "
            "getComputedStyle(summary.querySelector(':scope > svg')).transform; })()";
        EXPECT_EQ((co_await tab.evaluate(chevron)).get<std::string>(), "flex none");
        co_await tab.click("summary[data-node]");
        co_await tab.waitFor("document.querySelector('details[open]') !== null");
        co_await tab.waitUntilSettled();
        EXPECT_EQ((co_await tab.evaluate(chevron)).get<std::string>(), "flex matrix(0, 1, -1, 0, 0, 0)");
        // Signals when the page's write has finished; the text is then read back from the clipboard itself.
        co_await tab.evaluate(
            "window.copied = new Promise((resolve, reject) => { const write = "
            "navigator.clipboard.writeText.bind(navigator.clipboard); navigator.clipboard.writeText = (text) => "
            "write(text).then(resolve, (error) => { reject(error); throw error; }); }); true");
        co_await clickButton(tab, "Copy details");
        co_await tab.evaluate("window.copied");
        const std::string copied = (co_await tab.evaluate("navigator.clipboard.readText()")).get<std::string>();
        EXPECT_EQ(copied, std::string("Unauthorized: Bearer [redacted]\nretry later"));
        EXPECT_EQ(pasteboard->string(), copied);
    }());
}

TEST_F(PopoverPageTest, TheDeepWorkSettingsCheckWhatIsTypedAndIgnoreTextThatIsNoNumber) {
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday"}}, {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Deep Work apps"));

        co_await clickButton(tab, "Open deep work settings");
        co_await tab.waitFor(pageShows("Settings are valid"));
        const std::string maximum = "input[aria-label='Maximum hours']";
        const std::string minimum = "input[aria-label='Minimum hours']";
        const std::string saveDisabled =
            "[...document.querySelectorAll('button')].find(b => b.innerText.trim() === 'Save settings').ariaDisabled "
            "=== 'true'";
        EXPECT_FALSE((co_await tab.evaluate(saveDisabled)).get<bool>());

        co_await tab.type(maximum, "");
        co_await tab.press("a", true);
        co_await tab.type(maximum, "30");
        co_await tab.waitFor(pageShows("Check these values") + " && " +
                             pageShows("Maximum hours must be between 0.25 and 24."));
        EXPECT_TRUE((co_await tab.evaluate(saveDisabled)).get<bool>());

        co_await tab.type(minimum, "");
        co_await tab.press("a", true);
        co_await tab.type(minimum, "abc");
        // Stepping the days re-renders the page, which shows the minimum as the draft holds it.
        co_await tab.click("button[aria-label='Increase Days per week']");
        co_await tab.waitFor(pageShows("5 days"));
        EXPECT_EQ((co_await tab.evaluate("document.querySelector(\"" + minimum + "\").value")).get<std::string>(),
                  "2.00");
        EXPECT_TRUE(co_await tab.evaluate(pageShows("Maximum hours must be between 0.25 and 24.") + " && !" +
                                          pageShows("Minimum hours must be")));

        co_await clickButton(tab, "Cancel");
        co_await tab.waitFor(pageShows("Deep Work apps") + " && !" + pageShows("Deep Work Settings"));
    }());
}

// The page owns the field's text while it is focused: a render of an older
// edit never replaces newer typing, and Enter, the add button and the program's
// clearing of the field each act on the text the person sees.
TEST_F(PopoverPageTest, SitesTypedFastIntoTheRoutineEditorArriveExactly) {
    serveWorkdayRoutineEditor();
    const std::string field = "input[placeholder='example.com']";
    const std::string sites =
        "[...document.querySelectorAll('[title^=\"Remove \"]')].map(e => e.title.slice(7)).join(' ')";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("editor"));
        co_await tab.waitFor(pageShows("Custom sites"));
        co_await tab.evaluate("document.querySelector(\"" + field + "\").focus()");

        // Each entry right after the Enter of the one before, while the program is still answering it.
        co_await typeFast(tab, "alpha.org");
        co_await tab.press("Enter");
        co_await typeFast(tab, "bravo.org");
        co_await tab.press("Enter");
        co_await typeFast(tab, "echo.org");
        co_await tab.press("Enter");
        co_await typeFast(tab, "foxtrot.org");
        co_await tab.press("Enter");
        // Text selected and typed over, then added with the button.
        co_await typeFast(tab, "wrong");
        co_await tab.press("a", true);
        co_await typeFast(tab, "golf.org");
        co_await tab.click("[title='Add site']");
        co_await tab.waitFor(sites + " === 'news.example alpha.org bravo.org echo.org foxtrot.org golf.org'");
        co_await tab.waitFor("document.querySelector(\"" + field + "\").value === ''");
        EXPECT_FALSE((co_await tab.evaluate(pageShows("Not updated"))).get<bool>());
    }());
}

// A screen reader finds the control `role` named `name`, described by `description`.
asio::awaitable<void> expectRead(BrowserTab& tab, std::string role, std::string name, std::string description = "") {
    const auto read = co_await testing::readControls(tab);
    if (std::ranges::find(read, testing::ReadControl{role, name, description}) != read.end()) co_return;
    std::string found;
    for (const auto& control : read)
        found += "\n  " + control.role + " \"" + control.name + "\" (" + control.description + ")";
    ADD_FAILURE() << "no " << role << " \"" << name << "\" described by \"" << description << "\" among:" << found;
}

// Each control is named by the words the screen shows for it, and what a row says of its app describes the
// button that chooses or removes the app: any note, as the row has it.
TEST_F(PopoverPageTest, TheEditorsAndThePickersControlsAreNamedByWhatTheyShowAndDescribedByTheirAppsNotes) {
    const auto applications = folder / "share" / "applications";
    std::filesystem::create_directories(applications);
    const auto entry = [&](const std::string& id, const std::string& name, const std::string& exec) {
        std::ofstream(applications / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n";
        return applications / (id + ".desktop");
    };
    entry("chromium", "Chromium", "/usr/bin/chromium %U");
    const auto webApp = entry("chrome-agimnkijcaahngcdmfeangaknmldooml-Default", "YouTube",
                              "chromium --profile-directory=Default --app-id=agimnkijcaahngcdmfeangaknmldooml");
    entry("example-site", "Example Site", "xdg-open https://example.com/");
    entry("org.example.Keyring", "Passwords Daemon", "gnome-keyring-daemon --start");
    const std::string page = serveInPanel(workdayRoutineEditor());
    const auto youTube = MacBlockedApp::fromAppBundle(webApp, {}, std::nullopt);
    ASSERT_TRUE(youTube && selectionStore->add(*youTube, "workday"));
    const std::string inChromium = "Runs inside Chromium: block its site instead";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(page);
        co_await tab.waitFor(pageShows("Custom sites"));
        // The switch by its card's title, the field by its card's, not by the routine or an example.
        co_await expectRead(tab, "switch", "Enabled");
        co_await expectRead(tab, "textbox", "Custom sites");

        co_await clickButton(tab, "Select apps");
        co_await tab.waitFor(pageShows("Passwords Daemon") + " && " + pageShows("Example Site"));
        co_await expectRead(tab, "button", "Remove YouTube", inChromium);
        co_await expectRead(tab, "button", "Add Example Site", "Opens through xdg-open: block its site instead");
        co_await expectRead(tab, "button", "Add Passwords Daemon", "Runs the keyring, which Tidewell never ends");
        // Without a note, the button is described by its tooltip alone.
        co_await expectRead(tab, "button", "Add Chromium", "Add Chromium");
    }());
}

TEST_F(PopoverPageTest, ARoutinesAppPickerLeadsBackToItsEditorAndTheEditorToTheTabs) {
    // In the panel, whose fixed size is what the screen's backdrop is first drawn for.
    const std::string page = serveInPanel(workdayRoutineEditor());
    // Held outside the coroutine: GCC 12 cannot keep an initializer list in its frame.
    const std::array<std::pair<double, double>, 3> headerPoints{{{0.5, 0.85}, {0.15, 0.8}, {0.85, 0.8}}};
    const std::string longName = "A Very Long Application Name That Goes On And On Past The Row";
    std::filesystem::create_directories(folder / "share" / "applications");
    std::ofstream(folder / "share" / "applications" / "long.desktop")
        << "[Desktop Entry]\nType=Application\nName=" << longName << "\nExec=true\n";
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(page);
        co_await tab.waitFor(pageShows("Custom sites") + " && " + pageShows("Workday Routine"));
        co_await expectAccessibleLightAndDark(tab, "routine editor");

        co_await clickButton(tab, "Select apps");
        co_await tab.waitFor(pageShows("Workday Routine apps") + " && " +
                             pageShows("Choose apps Workday Routine blocks locally on this Mac.") + " && " +
                             pageShows(longName.substr(0, 20)));
        co_await expectAccessibleLightAndDark(tab, "app selection");
        // A name too long for its row is cut; the row's icon and button keep their size.
        EXPECT_EQ(co_await tab.evaluate(testing::spillingWrappers("#tw-popover")), nlohmann::json::array());
        // Nothing of the screen's tinted band lies over its header's buttons and title: neither where a
        // pointer reaches nor, since a backdrop lets the pointer through, where the eye does.
        co_await tab.evaluate("scrollTo(0, 0)");
        co_await tab.waitUntilSettled();
        for (const auto& [x, y] : headerPoints) {
            const auto covered =
                co_await tab.evaluate("(" + testing::coveredAt("button", x, y) +
                                      ").filter(text => ['Back', 'Done'].some(t => text.startsWith(t))).join('; ')");
            EXPECT_EQ(covered.get<std::string>(), "") << x << ", " << y;
        }
        const auto backdropsOver = co_await tab.evaluate(R"js((() => {
            const header = [...document.querySelectorAll('button, [role=heading]')].filter((element) =>
                ['Back', 'Done', 'Workday Routine apps'].some((text) => element.innerText.trim().startsWith(text)));
            const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            // Backdrops, in sight, of other elements than these, their parts or their ancestors.
            const backdrops = [...document.querySelectorAll('.tw-layer > *')].filter((backdrop) =>
                backdrop.checkVisibility({opacityProperty: true}));
            return header.flatMap((element) => backdrops
                .filter((backdrop) => !element.contains(backdrop) &&
                        !backdrop.closest('.tw-layer').parentElement.contains(element) &&
                        overlap(backdrop.getBoundingClientRect(), element.getBoundingClientRect()))
                .map((backdrop) => element.innerText.trim() + ' under ' + backdrop.outerHTML.slice(0, 120))).join('; ');
        })())js");
        EXPECT_EQ(backdropsOver.get<std::string>(), "");
        co_await clickButton(tab, "Back");
        co_await tab.waitFor(pageShows("Custom sites") + " && !" + pageShows("Workday Routine apps"));
        co_await clickButton(tab, "Cancel");
        co_await tab.waitFor(pageShows("Start a timed session. Your devices block distractions while you focus."));
        const auto scrolled =
            co_await tab.evaluate("[...document.querySelectorAll('*')].filter(e => e.scrollTop > 0).length");
        EXPECT_EQ(scrolled.get<int>(), 0);
    }());
}

}  // namespace
}  // namespace tidewell::app
