#include "blocking/browser/BrowserBridgeServer.h"
#include "blocking/browser/BrowserRedirectBlockingController.h"
#include "blocking/browser/NativeMessagingBrowser.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/support/BrowserBridgeTesting.h"
#include "blocking/support/ExtensionBrowserSetup.h"
#include "platform/appkit/MainActorSteps.h"
#include "support/TemporaryFolder.h"
#include "support/browser/ChromiumProcess.h"
#include "support/browser/HeadlessChromium.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace tidewell {
namespace {

namespace asio = boost::asio;
using testing::runUntil;
using namespace std::chrono_literals;

class BrowserBridgeChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::ChromiumProcess::available()) {
            GTEST_FAIL() << "Debian's chromium is needed (scripts/setup.sh installs it)";
        }
    }

    std::shared_ptr<BrowserRedirectBlockingController> makeRedirector() {
        return BrowserRedirectBlockingController::create(
            setup.server, *platform::URL::fromString(testing::ExtensionBrowserSetup::blockedPage),
            platform::Logger("test", "BrowserRedirectBlocking", logs), pollingInterval, true, 10s, clock, mainActor);
    }

    // Whether the browsers have answered everything the app asked them.
    bool everythingAnswered() const { return setup.server->answersReceived() == setup.server->messagesSent(); }

    // Lets one poll interval pass whenever the browsers have answered all they
    // were asked, until `condition` holds: the poll never outruns a browser
    // the machine slows down (which it would rightly report as not answering).
    bool pollUntil(const std::function<bool()>& condition) {
        return runUntil(mainActor, [&] {
            if (condition()) return true;
            if (everythingAnswered()) {
                clock.advance(pollingInterval);
                mainActor.runUntilIdle();
            }
            return false;
        });
    }

    // Headless Chromium driven over its pipe, in a profile of its own with our extension.
    std::unique_ptr<testing::HeadlessChromium> browserInProfile(const std::string& name,
                                                                std::vector<std::string> extraArguments = {}) {
        auto arguments = setup.chromiumArguments(folder / name);
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        return std::make_unique<testing::HeadlessChromium>(
            mainActor.context(), testing::HeadlessChromium::Options{.profile = folder / name,
                                                                    .arguments = std::move(arguments),
                                                                    .environment = setup.chromiumEnvironment()});
    }

    // Reads of our own (asking is fine in a test) until the first connected
    // browser's front tab shows `address`.
    bool tabComesToShow(const std::string& address) {
        const auto probe = setup.server->tabs().front();
        return runUntil(mainActor, [&] {
            // A read only once the last is answered, as a poll would ask.
            if (!everythingAnswered()) return false;
            const auto tab = probe->currentTabURL();
            mainActor.runUntilIdle();
            return tab && *tab && (*tab)->absoluteString() == address;
        });
    }

    bool everyHostAnsweredItsRedirects() const {
        const auto connections = setup.server->connections();
        return std::ranges::all_of(connections, [](const auto& host) { return host->hasAnsweredLatestRedirects(); });
    }

    // Opens `page` and blocks blocked.example once its browser has connected;
    // done once every browser has its redirects in place.
    asio::awaitable<testing::BrowserTab> openThenBlock(testing::HeadlessChromium& chromium,
                                                       BrowserRedirectBlockingController& redirector,
                                                       std::string page) {
        auto tab = co_await chromium.open(std::move(page));
        co_await platform::untilTrue([&] { return !setup.server->tabs().empty(); });
        redirector.apply({"blocked.example"});
        co_await platform::untilTrue([&] { return everyHostAnsweredItsRedirects(); });
        co_return tab;
    }

    void expectNoErrorLogged() const {
        for (const auto& entry : logs->entries()) {
            if (entry.level >= platform::LogLevel::error) ADD_FAILURE() << "logged: " << entry.message;
        }
    }

    static constexpr std::string_view blockedPageTarget = "/blocked-page?type=focus&domain=blocked.example";
    static inline const std::string blockedPageForSite =
        std::string(testing::ExtensionBrowserSetup::blockedPage) + "?type=focus&domain=blocked.example";

    testing::TemporaryFolder folder;
    platform::MainActor mainActor;
    static constexpr auto pollingInterval = 500ms;
    // The poll runs only where a test lets its time pass.
    platform::ManualClock clock{platform::Clock::TimePoint{} + 480'000h};
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    testing::ExtensionBrowserSetup setup{mainActor, folder.path(), platform::Logger("test", "BrowserBridge", logs)};
};

TEST_F(BrowserBridgeChromiumTest, BlockedTabGoesToTheBlockedPageAndBackAskingOnlyWhileBlocking) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& server = setup.server;
    auto& pages = setup.pages;
    const std::string site = "http://blocked.example:8080/story?id=1&domain=other.example#comments";

    std::optional<testing::BrowserTab> shown;
    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        shown = co_await chromium->open(site);
        co_await platform::untilTrue([&] { return !server->tabs().empty(); });
    }());
    ASSERT_EQ(pages->requestsTo("blocked.example:8080", "/story?id=1&domain=other.example"), 1u);
    // Connected and showing a page, but nothing is blocked: the browser is
    // handed the empty list of blocked sites and not asked anything.
    EXPECT_EQ(server->messagesSent(), 1u);

    // The tab is sent away once: polls that still see it on the site while it
    // is on its way send it nowhere again.
    const auto blockedPageLoads = [&] {
        const auto loads = pages->requestsTo("tidewell.example", blockedPageTarget);
        EXPECT_LE(loads, 1u);
        return loads;
    };
    redirector->apply({"blocked.example"});
    ASSERT_TRUE(pollUntil([&] { return blockedPageLoads() == 1; }));
    // Reads of our own (blocking lasts, so asking is fine) until the tab's
    // latest answer shows the blocked page, with the address it was sent away from.
    ASSERT_TRUE(tabComesToShow(blockedPageForSite + "&url=" + site));
    const auto shownAt = clock.now();
    ASSERT_TRUE(pollUntil([&] { return blockedPageLoads() == 1 && clock.now() - shownAt >= 3 * pollingInterval; }));

    redirector->apply({});
    mainActor.runUntilIdle();
    const auto sentWhenBlockingEnded = server->messagesSent();
    // Three poll intervals with nothing blocked: nothing more is asked.
    clock.advance(3 * pollingInterval);
    mainActor.runUntilIdle();
    EXPECT_EQ(server->messagesSent(), sentWhenBlockingEnded);
    EXPECT_FALSE(redirector->isPolling());
    // The tab went back to the whole address it was on.
    EXPECT_TRUE(runUntil(
        mainActor, [&] { return pages->requestsTo("blocked.example:8080", "/story?id=1&domain=other.example") == 2; }));
    EXPECT_TRUE(tabComesToShow(site));
    EXPECT_EQ(blockedPageLoads(), 1u);
    expectNoErrorLogged();
}

// A front tab that leaves a site that is not blocked for one that is: the
// browser's rule takes the load to the blocked page, and polls that come while
// that load is under way send the tab nowhere. Its blocked page is held back
// by the page server for as long as the polls take.
TEST_F(BrowserBridgeChromiumTest, ATabComingFromAnotherSiteLoadsTheBlockedPageOnce) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;
    const auto blockedPageLoads = [&] { return pages.requestsTo("tidewell.example", blockedPageTarget); };

    std::optional<testing::BrowserTab> tab;
    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/";
        tab = co_await openThenBlock(*chromium, *redirector, page);
    }());
    struct Start {
        const char* name;
        bool typed;
    };
    int round = 0;
    for (const auto& start : {Start{"followed from the page", false}, Start{"typed", true}}) {
        SCOPED_TRACE(start.name);
        const std::string site = fmt::format("http://blocked.example/story/{}", ++round);
        const auto loadsBefore = blockedPageLoads();
        pages.hold("tidewell.example", blockedPageTarget);
        if (start.typed) {
            asio::co_spawn(mainActor.context(), tab->call("Page.navigate", {{"url", site}}), asio::detached);
        } else {
            platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
                const std::string follow = fmt::format("location.href = '{}'; true", site);
                co_await tab->evaluate(follow);
            }());
        }
        ASSERT_TRUE(runUntil(mainActor, [&] { return blockedPageLoads() == loadsBefore + 1; }));
        const auto heldAt = clock.now();
        ASSERT_TRUE(pollUntil([&] { return clock.now() - heldAt >= 4 * pollingInterval; }));
        pages.release();
        ASSERT_TRUE(tabComesToShow(blockedPageForSite + "&url=" + site));
        const auto shownAt = clock.now();
        ASSERT_TRUE(pollUntil([&] { return clock.now() - shownAt >= 3 * pollingInterval; }));
        EXPECT_EQ(blockedPageLoads(), loadsBefore + 1);
    }
    EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);
    expectNoErrorLogged();
}

// The browser turns the navigation away before its request is made, and the
// address asked for still comes back when blocking ends.
TEST_F(BrowserBridgeChromiumTest, ANavigationTurnedAwayGoesBackToItsWholeAddressWhenBlockingEnds) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;
    const std::string site = "http://news.blocked.example:8080/a%20b/story?id=1&url=x#comments";

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/";
        auto tab = co_await openThenBlock(*chromium, *redirector, page);

        co_await tab.navigate(site);
        const std::string location = "location.href";
        const auto turnedAway = co_await tab.evaluate(location);
        EXPECT_EQ(turnedAway, blockedPageForSite + "&url=" + site);
        EXPECT_EQ(pages.requestsTo("news.blocked.example:8080"), 0u);
    }());

    // Once the app has seen the tab there, as its poll would.
    ASSERT_TRUE(tabComesToShow(blockedPageForSite + "&url=" + site));
    redirector->apply({});
    EXPECT_TRUE(runUntil(mainActor, [&] { return pages.requestsTo("news.blocked.example:8080") == 1; }));
    EXPECT_TRUE(pages.received("news.blocked.example:8080", "/a%20b/story?id=1&url=x"));
    EXPECT_TRUE(tabComesToShow(site));
    expectNoErrorLogged();
}

TEST_F(BrowserBridgeChromiumTest, BlockedSitesAreNeverRequestedInAnyProfileOrTabWhileBlocking) {
    const auto first = browserInProfile("first");
    const auto second = browserInProfile("second");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;
    const auto blockedPagesServed = [&] { return pages.requestsTo("tidewell.example", "/blocked-page"); };

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string firstPage = "http://other.example/first";
        const std::string secondPage = "http://other.example/second";
        auto firstTab = co_await first->open(firstPage);
        auto secondTab = co_await second->open(secondPage);
        co_await platform::untilTrue([&] { return setup.server->tabs().size() == 2; });
        redirector->apply({"blocked.example"});
        co_await platform::untilTrue([&] { return everyHostAnsweredItsRedirects(); });

        // The front tab of the profile that connected last.
        const std::string blockedSite = "http://blocked.example/second";
        co_await secondTab.navigate(blockedSite);
        const std::string location = "location.href";
        const auto secondShows = co_await secondTab.evaluate(location);
        EXPECT_EQ(secondShows, blockedPageForSite + "&url=" + blockedSite);
        EXPECT_EQ(blockedPagesServed(), 1u);

        // A tab opened behind the front one, which no poll looks at.
        nlohmann::json background{{"url", "http://blocked.example/background"}, {"background", true}};
        const std::string createTarget = "Target.createTarget";
        co_await first->call(createTarget, std::move(background));
        co_await platform::untilTrue([&] { return blockedPagesServed() == 2; });
        const auto firstShows = co_await firstTab.evaluate(location);
        EXPECT_EQ(firstShows, firstPage);
        EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);

        // Once blocking ends, the site is reachable again at once.
        redirector->apply({});
        co_await platform::untilTrue([&] { return everyHostAnsweredItsRedirects(); });
        const std::string unblockedSite = "http://blocked.example/again";
        co_await firstTab.navigate(unblockedSite);
        EXPECT_TRUE(pages.received("blocked.example", "/again"));
    }());
    expectNoErrorLogged();
}

// The entry as a user writes it, through the policy to the browser's rules:
// the domain it names and its subdomains are blocked, its parent is not.
TEST_F(BrowserBridgeChromiumTest, ABlockedWwwDomainLeavesItsParentReachable) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;
    const WebsiteBlockingSnapshot snapshot{
        .blocklists = {WebsiteBlocklist{.id = "list", .urls = {"*.www.blocked.example"}}}};

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/";
        auto tab = co_await chromium->open(page);
        co_await platform::untilTrue([&] { return !setup.server->tabs().empty(); });
        redirector->apply(blockedDomains({"list"}, snapshot));
        co_await platform::untilTrue([&] { return everyHostAnsweredItsRedirects(); });

        const std::string location = "location.href";
        const std::vector<std::string> blockedSites{"http://www.blocked.example/a",
                                                    "http://news.www.blocked.example/b"};
        for (const auto& site : blockedSites) {
            co_await tab.navigate(site);
            const auto shows = co_await tab.evaluate(location);
            EXPECT_EQ(shows, std::string(testing::ExtensionBrowserSetup::blockedPage) +
                                 "?type=focus&domain=www.blocked.example&url=" + site);
        }
        const std::string parent = "http://blocked.example/c";
        co_await tab.navigate(parent);
        const auto shows = co_await tab.evaluate(location);
        EXPECT_EQ(shows, parent);
        EXPECT_EQ(pages.requestsTo("www.blocked.example"), 0u);
        EXPECT_EQ(pages.requestsTo("news.www.blocked.example"), 0u);
        EXPECT_TRUE(pages.received("blocked.example", "/c"));
    }());
    // Polls while the tab is on the parent leave it there.
    const auto parentShownAt = clock.now();
    EXPECT_TRUE(pollUntil([&] { return clock.now() - parentShownAt >= 3 * pollingInterval; }));
    EXPECT_TRUE(tabComesToShow("http://blocked.example/c"));
    expectNoErrorLogged();
}

TEST_F(BrowserBridgeChromiumTest, BlockedSitesAreNeverRequestedInAFrameOfAPageThatIsNotBlocked) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/embedding";
        auto tab = co_await openThenBlock(*chromium, *redirector, page);

        // Each frame is waited on until it shows something, blocked or not; a
        // frame in a frame is a frame too.
        const auto addFrames = [](const std::vector<std::string>& sources) {
            std::string script = "Promise.all([";
            for (const auto& source : sources) {
                script += fmt::format(
                    "new Promise((shown) => {{ const frame = document.createElement('iframe'); "
                    "frame.onload = shown; frame.src = '{}'; document.body.appendChild(frame); }}),",
                    source);
            }
            return script + "]).then(() => document.querySelectorAll('iframe').length)";
        };
        // Named before each wait: GCC 12 miscompiles a literal's temporary across co_await.
        const std::vector<std::string> frames{"http://blocked.example/framed", "http://news.blocked.example/framed",
                                              "http://other.example/framed"};
        const std::string addThem = addFrames(frames);
        const auto shown = co_await tab.evaluate(addThem);
        EXPECT_EQ(shown, 3);
        const std::string addNested =
            "new Promise((shown) => { const frame = document.querySelector('iframe[src$=\"other.example/framed\"]'); "
            "const inner = frame.contentDocument.createElement('iframe'); inner.onload = shown; "
            "inner.src = 'http://blocked.example/nested'; frame.contentDocument.body.appendChild(inner); })"
            ".then(() => true)";
        const auto nested = co_await tab.evaluate(addNested);
        EXPECT_EQ(nested, true);
        EXPECT_TRUE(pages.received("other.example", "/framed"));
        EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);
        EXPECT_EQ(pages.requestsTo("news.blocked.example"), 0u);
        // The page around them is not blocked, so it stays.
        const std::string location = "location.href";
        const auto shows = co_await tab.evaluate(location);
        EXPECT_EQ(shows, page);
    }());
    expectNoErrorLogged();
}

TEST_F(BrowserBridgeChromiumTest, BlockedSitesAreNeverRequestedByAnObjectOrEmbedOfAPageThatIsNotBlocked) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/embedding";
        auto tab = co_await openThenBlock(*chromium, *redirector, page);

        // The blocked ones first, then one of each that is not blocked; the
        // browser asks for them in order, so once the last is served, each
        // blocked one would have been asked for.
        const std::string embed =
            "for (const [kind, source] of [['object', 'http://blocked.example/object'], "
            "['embed', 'http://news.blocked.example/embed'], ['object', 'http://other.example/object'], "
            "['embed', 'http://other.example/embed']]) { const element = document.createElement(kind); "
            "element.type = 'text/html'; element[kind === 'object' ? 'data' : 'src'] = source; "
            "document.body.appendChild(element); } document.querySelectorAll('object, embed').length";
        const auto added = co_await tab.evaluate(embed);
        EXPECT_EQ(added, 4);
        co_await platform::untilTrue(
            [&] { return pages.received("other.example", "/object") && pages.received("other.example", "/embed"); });
        // One more request of the page's own, which the browser makes after those.
        const std::string fetchAfter = "fetch('/after').then((response) => response.status)";
        co_await tab.evaluate(fetchAfter);
        EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);
        EXPECT_EQ(pages.requestsTo("news.blocked.example"), 0u);
        const std::string location = "location.href";
        const auto shows = co_await tab.evaluate(location);
        EXPECT_EQ(shows, page);
    }());
    expectNoErrorLogged();
}

// A page opened from a file has no web origin of its own, so its loads reach
// the browser without one.
TEST_F(BrowserBridgeChromiumTest, BlockedSitesAreNeverRequestedByAnObjectOrEmbedOfAPageOpenedFromAFile) {
    const auto chromium = browserInProfile("profile");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;
    const auto file = folder / "embedding.html";
    // Every shape first, written in the page and added by script, then one of
    // each that is not blocked, which the browser asks for after them.
    std::ofstream(file) << R"(<!doctype html><title>Local</title>
<object data="https://blocked.example/object"></object>
<object type="text/html" data="http://blocked.example/typed-object"></object>
<embed src="http://news.blocked.example/embed">
<embed type="image/svg+xml" src="http://blocked.example/picture.svg">
<object data="http://other.example/redirect/http://blocked.example/redirected"></object>
<script>
  for (const [kind, source] of [['object', 'http://blocked.example/added-object'],
                                ['embed', 'http://blocked.example/added-embed']]) {
    const element = document.createElement(kind);
    element[kind === 'object' ? 'data' : 'src'] = source;
    document.body.appendChild(element);
  }
  const repointed = document.createElement('object');
  repointed.data = 'http://other.example/first';
  document.body.appendChild(repointed);
  repointed.data = 'http://blocked.example/repointed';
</script>
<object type="text/html" data="http://other.example/object"></object>
<embed type="image/svg+xml" src="http://other.example/picture.svg">
)";

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/";
        auto tab = co_await openThenBlock(*chromium, *redirector, page);

        const std::string local = "file://" + file.string();
        co_await tab.navigate(local);
        co_await platform::untilTrue([&] {
            return pages.received("other.example", "/object") && pages.received("other.example", "/picture.svg") &&
                   pages.requestsTo("other.example", "/redirect/") == 1;
        });
        // One more request of the page's own, which the browser makes after those.
        const std::string fetchAfter = "fetch('http://other.example/after', {mode: 'no-cors'}).then(() => true)";
        co_await tab.evaluate(fetchAfter);
        EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);
        EXPECT_EQ(pages.requestsTo("news.blocked.example"), 0u);
        const std::string location = "location.href";
        const auto shows = co_await tab.evaluate(location);
        EXPECT_EQ(shows, local);

        // A link followed from the file page goes to the blocked page.
        const std::string follow = "location.href = 'http://blocked.example/linked'";
        co_await tab.evaluate(follow);
        co_await platform::untilTrue([&] { return pages.requestsTo("tidewell.example", "/blocked-page") == 1; });
        EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);
    }());
    expectNoErrorLogged();
}

TEST_F(BrowserBridgeChromiumTest, BlockedSitesAreNeverRequestedInAPrivateWindowTheExtensionIsAllowedIn) {
    // What the user's "Allow in Incognito" switch writes into the profile.
    std::filesystem::create_directories(folder / "private" / "Default");
    nlohmann::json allowed;
    allowed["extensions"]["settings"][std::string(browserExtensionId)]["incognito"] = true;
    std::ofstream(folder / "private" / "Default" / "Preferences") << allowed.dump();
    const auto chromium = browserInProfile("private");
    auto redirector = makeRedirector();
    auto& pages = *setup.pages;

    platform::runSteps(mainActor, [&]() -> asio::awaitable<void> {
        const std::string page = "http://other.example/";
        co_await openThenBlock(*chromium, *redirector, page);

        const auto context = co_await chromium->call("Target.createBrowserContext", nlohmann::json::object());
        nlohmann::json privateTab{{"url", "http://blocked.example/private"},
                                  {"browserContextId", context["browserContextId"]}};
        co_await chromium->call("Target.createTarget", std::move(privateTab));
        co_await platform::untilTrue([&] { return pages.requestsTo("tidewell.example", "/blocked-page") == 1; });
        EXPECT_EQ(pages.requestsTo("blocked.example"), 0u);
    }());
    expectNoErrorLogged();
}

}  // namespace
}  // namespace tidewell
