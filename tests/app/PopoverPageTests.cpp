#include "app/support/PopoverFixture.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "support/browser/HeadlessChromium.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using testing::BrowserTab;
using testing::HeadlessChromium;

// The popover served on loopback and used in headless Chromium.
class PopoverPageTest : public testing::PopoverFixture {
protected:
    void SetUp() override {
        if (!HeadlessChromium::available()) GTEST_SKIP() << "Debian's chromium is not installed";
        host = platform::ui::ViewHost::create(contentView(), mainActor, clock);
        server->serve("popover", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    static std::string shows(std::string_view text) {
        return "document.body.innerText.includes(" + nlohmann::json(text).dump() + ")";
    }
    // Clicks the button whose words or tooltip are `text`, as a pointer would.
    static asio::awaitable<void> clickButton(BrowserTab& tab, std::string_view text) {
        co_await tab.waitUntilSettled();
        const auto marked = co_await tab.evaluate(
            "(() => { const wanted = " + nlohmann::json(text).dump() +
            "; const button = [...document.querySelectorAll('button')].find(b => b.innerText.trim() === wanted || "
            "b.closest('[title]')?.title === wanted || b.querySelector('[title]')?.title === wanted); if (!button) "
            "return false; "
            "button.setAttribute('data-test-target', ''); return true; })()");
        if (!marked.get<bool>()) throw std::runtime_error("no button " + std::string(text));
        // A pointer reaches only what is on top at the button's centre.
        const auto covering = co_await tab.evaluate(
            "(() => { const button = document.querySelector('[data-test-target]'); button.scrollIntoView({block: "
            "'center'}); const box = button.getBoundingClientRect(); const top = document.elementFromPoint(box.left + "
            "box.width / 2, box.top + box.height / 2); return button.contains(top) ? '' : (top ? "
            "top.outerHTML.slice(0, 300) : 'nothing'); })()");
        if (!covering.get<std::string>().empty())
            throw std::runtime_error("button " + std::string(text) + " is covered by " + covering.get<std::string>());
        co_await tab.click("[data-test-target]");
    }

    std::unique_ptr<platform::PageServer> server = platform::PageServer::start(mainActor, logger);
    std::unique_ptr<HeadlessChromium> browser = std::make_unique<HeadlessChromium>(mainActor.context());
};

TEST_F(PopoverPageTest, SigningInFromThePopoverLeadsThroughLoadingToTheTabs) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(shows("Sign in with your existing Tidewell account."));

        co_await clickButton(tab, "Sign in");
        co_await tab.waitFor(shows("Signing in"));
        EXPECT_EQ(opened, std::vector<std::string>{"https://tidewell.app/desktop-auth"});

        signIn();
        co_await tab.waitFor(shows("Preparing your setup"));
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday"}}, {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        co_await tab.waitFor(shows("Deep Work apps") + " && " + shows("No app distractions selected."));
        co_await clickButton(tab, "Close Tidewell");
        co_await platform::untilTrue([&] { return closes == 1; });
        EXPECT_EQ(quits, 0);

        setUpdateState(MacUpdateState::required);
        co_await tab.waitFor(shows("Update required") + " && !" + shows("Deep Work apps"));
        co_await clickButton(tab, "Update Tidewell");
        co_await platform::untilTrue([&] { return updateChecker->checks == 1; });
    }());
}

TEST_F(PopoverPageTest, AFailedSignInShowsItsNoticeUnderTheCard) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(shows("Sign in with your existing Tidewell account."));
        authStore->handleCallbackURL(url("tidewell://auth/callback?token=not-a-token"), clock.now());
        co_await tab.waitFor(shows("Sign-in failed") + " && " + shows("The sign-in token is missing an expiration."));
    }());
}

TEST_F(PopoverPageTest, TheDeepWorkSettingsCheckWhatIsTypedAndIgnoreTextThatIsNoNumber) {
    run([&]() -> asio::awaitable<void> {
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday"}}, {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(shows("Deep Work apps"));

        co_await clickButton(tab, "Open deep work settings");
        co_await tab.waitFor(shows("Settings are valid"));
        const std::string maximum = "input[aria-label='Maximum hours']";
        const std::string minimum = "input[aria-label='Minimum hours']";
        const std::string saveDisabled =
            "[...document.querySelectorAll('button')].find(b => b.innerText.trim() === 'Save settings').disabled";
        EXPECT_FALSE((co_await tab.evaluate(saveDisabled)).get<bool>());

        co_await tab.type(maximum, "");
        co_await tab.press("a", true);
        co_await tab.type(maximum, "30");
        co_await tab.waitFor(shows("Check these values") + " && " +
                             shows("Maximum hours must be between 0.25 and 24."));
        EXPECT_TRUE((co_await tab.evaluate(saveDisabled)).get<bool>());

        co_await tab.type(minimum, "");
        co_await tab.press("a", true);
        co_await tab.type(minimum, "abc");
        // Stepping the days re-renders the page, which shows the minimum as the draft holds it.
        co_await tab.click("button[aria-label='Increment']");
        co_await tab.waitFor(shows("5 days"));
        EXPECT_EQ((co_await tab.evaluate("document.querySelector(\"" + minimum + "\").value")).get<std::string>(),
                  "2.00");
        EXPECT_TRUE(co_await tab.evaluate(shows("Maximum hours must be between 0.25 and 24.") + " && !" +
                                          shows("Minimum hours must be")));

        co_await clickButton(tab, "Cancel");
        co_await tab.waitFor(shows("Deep Work apps") + " && !" + shows("Deep Work Settings"));
    }());
}

TEST_F(PopoverPageTest, ARoutinesAppPickerLeadsBackToItsEditorAndTheEditorToTheTabs) {
    signIn();
    const WebsiteBlocklist workday{.id = "workday", .name = "Workday", .urls = {"news.example"}};
    auto workdayRoutine = routineOver("workday");
    workdayRoutine.blocklists = {workday};
    loadAccount({{.id = "deep-work", .name = "Deep Work"}, workday}, {workdayRoutine});
    EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
    const auto routine = macRoutines(*routineStore->snapshot, std::nullopt).front();
    host = platform::ui::ViewHost::create(
        contentView({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::Routine{routine}}}), mainActor, clock);
    server->serve("editor", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("editor"));
        co_await tab.waitFor(shows("Custom sites") + " && " + shows("Workday Routine"));

        co_await clickButton(tab, "Select apps");
        co_await tab.waitFor(shows("Workday Routine apps") + " && " +
                             shows("Choose apps Workday Routine blocks locally on this Mac."));
        co_await clickButton(tab, "Back");
        co_await tab.waitFor(shows("Custom sites") + " && !" + shows("Workday Routine apps"));
        co_await clickButton(tab, "Cancel");
        co_await tab.waitFor(shows("Start a timed session. Your devices block distractions while you focus."));
        const auto scrolled =
            co_await tab.evaluate("[...document.querySelectorAll('*')].filter(e => e.scrollTop > 0).length");
        EXPECT_EQ(scrolled.get<int>(), 0);
    }());
}

}  // namespace
}  // namespace tidewell::app
