/*
 * Exercises BrowserRedirectBlockingController against scripted browsers, a manual clock and a main
 * actor, so every poll happens only when a test advances time and drains the actor.
 * RecordingTabSources hands the controller AppleScript tab controllers over in-memory browsers and
 * records each list of blocked navigations it is given. takeScripts turns the scripts those
 * browsers ran into short "read" and "set" lines, so tests can check the order of the release pass
 * and the check. Later tests swap in a native-messaging connection or a real bridge server with
 * fake hosts, answering requests by hand to probe in-flight redirects and polling that depends on
 * connected hosts.
 */
#include "blocking/browser/AppleScriptBrowserTabController.h"
#include "blocking/browser/BrowserBridgeServer.h"
#include "blocking/browser/BrowserRedirectBlockingController.h"
#include "blocking/browser/NativeMessagingBrowserTabController.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/support/BrowserBridgeTesting.h"
#include "blocking/support/InMemoryBrowsers.h"
#include "support/TemporaryFolder.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using Controller = BrowserRedirectBlockingController;

// Bundle identifiers the scripted browsers are launched and looked up under; takeScripts reports
// them exactly as written here.
constexpr auto safariBundle = "com.apple.Safari";
constexpr auto chromeBundle = "com.google.Chrome";
constexpr auto braveBundle = "com.brave.Browser";
constexpr auto edge = "com.microsoft.edgemac";

// The domain goes in unescaped, so a caller expecting an escaped domain passes it already escaped,
// as the query-character test does with a%26b%2Bc.example.
std::string blockedPageFor(const std::string& domain) {
    return "https://tidewell.example/blocked-page?type=focus&domain=" + domain;
}

// The blocked page for `domain` as a tab sent away from `address` shows it.
std::string blockedPageFor(const std::string& domain, const std::string& address) {
    // The address is appended raw, not percent-encoded. The release tests expect the whole tail to
    // come back, including its own &, = and # parts.
    return blockedPageFor(domain) + "&url=" + address;
}

TEST(BrowserRedirectDomainTest, HostsMatchTheirMostSpecificBlockedDomain) {
    const Controller::DomainSet domains{"example.com", "news.example.com", "b.org", "www.c.org"};
    struct Case {
        std::string_view host;
        std::optional<std::string> match;
    };
    for (const auto& [host, match] : std::initializer_list<Case>{
             {"example.com", "example.com"},
             {"a.news.example.com", "news.example.com"},
             {"www.news.example.com", "news.example.com"},
             {" WWW.Example.COM ", "example.com"},
             {"*.b.org", "b.org"},
             {"mail.b.org", "b.org"},
             {"badexample.com", std::nullopt},
             {"example.com.", std::nullopt},
             {"example.org", std::nullopt},
             {"www.c.org", "www.c.org"},
             {"a.www.c.org", "www.c.org"},
             {"c.org", std::nullopt},
             {"mail.c.org", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(Controller::matchingBlockedDomain(host, domains), match) << host;
    }
}

// Scripted browsers, and every list of blocked navigations they are handed.
class RecordingTabSources final : public BrowserTabSources {
public:
    // The list is fixed at construction; onSourcesChanged never fires, so the controller sees
    // these tabs and no others.
    explicit RecordingTabSources(std::vector<std::shared_ptr<BrowserTabControlling>> tabs) : tabs_(std::move(tabs)) {}

    std::vector<std::shared_ptr<BrowserTabControlling>> tabs() const override { return tabs_; }
    // Only the navigations are kept; each BlockedNavigation already carries its own blocked page,
    // which the tests compare against.
    void blockNavigations(const platform::URL&, const std::vector<BlockedNavigation>& navigations) override {
        handed.push_back(navigations);
    }
    void onSourcesChanged(std::function<void()>) override {}

    // One entry per call, in call order. Tests compare the whole vector to prove the browsers are
    // handed a list only when the set actually changes.
    std::vector<std::vector<BlockedNavigation>> handed;

private:
    std::vector<std::shared_ptr<BrowserTabControlling>> tabs_;
};

class BrowserRedirectBlockingControllerTest : public ::testing::Test {
protected:
    // Builds one AppleScript tab controller per supported browser over the shared workspace and
    // browsers. It also replaces sources, so handed restarts empty for each new controller. The
    // 500ms argument is the poll interval the timing tests count in.
    std::shared_ptr<Controller> makeController(std::string_view blockedPage) {
        std::vector<std::shared_ptr<BrowserTabControlling>> tabs;
        for (const auto& target : BrowserAutomationTarget::supportedBrowsers())
            tabs.push_back(std::make_shared<AppleScriptBrowserTabController>(target, workspace, browsers));
        sources = std::make_shared<RecordingTabSources>(std::move(tabs));
        return Controller::create(sources, platform::URL::fromString(blockedPage).value(),
                                  platform::Logger{"com.tidewellworks.macos", "BrowserRedirectBlocking", logs}, 500ms,
                                  true, 10s, clock, mainActor);
    }

    // One poll interval: advancing the clock makes the poll due, and draining the actor runs it
    // along with any script it starts.
    void tick() {
        clock.advance(500ms);
        mainActor.runUntilIdle();
    }

    // Returns a reference, so a test can overwrite the front tab to stand for the user navigating,
    // as well as read where the controller sent it.
    std::optional<std::string>& tab(const std::string& bundleIdentifier) {
        return browsers->browser(bundleIdentifier).frontTab;
    }

    // The scripts run since the last call, as "read <browser>" or "set <browser> <url>".
    std::vector<std::string> takeScripts() {
        std::vector<std::string> scripts;
        // std::exchange empties the recorded sources, so each call reports only the scripts run
        // since the previous one.
        for (const auto& source : std::exchange(browsers->sources, {})) {
            // The identifier is taken from offset 21 up to the next quote; a " to \"" later in the
            // script marks it as a set, whose URL runs to the last quote.
            const auto identifier = source.substr(21, source.find('"', 21) - 21);
            const auto quote = source.find(" to \"");
            scripts.push_back(quote == std::string::npos ? "read " + identifier
                                                         : "set " + identifier + " " +
                                                               source.substr(quote + 5, source.rfind('"') - quote - 5));
        }
        return scripts;
    }

    // The start is a whole number of hours, hence also a whole half second, which the test of
    // polls landing on whole half seconds relies on.
    platform::ManualClock clock{platform::Clock::TimePoint{} + 480'000h};
    platform::MainActor mainActor;
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    std::shared_ptr<platform::InMemoryWorkspace> workspace = std::make_shared<platform::InMemoryWorkspace>();
    std::shared_ptr<testing::InMemoryBrowsers> browsers = std::make_shared<testing::InMemoryBrowsers>(workspace);
    std::shared_ptr<RecordingTabSources> sources;
    // Members initialise in declaration order, so this must stay after clock, mainActor, logs,
    // workspace, browsers and sources, all of which makeController uses.
    std::shared_ptr<Controller> controller = makeController("https://tidewell.example/blocked-page");
};

TEST_F(BrowserRedirectBlockingControllerTest, ApplyRedirectsATabOnABlockedSiteToTheMostSpecificDomain) {
    // The configured query and fragment both drop out: the expected address carries only type,
    // domain and url.
    controller = makeController("https://tidewell.example/blocked-page?ref=menu#top");
    browsers->launch(safariBundle, "https://other.org/");
    browsers->launch(chromeBundle, "https://www.News.example.com/story?id=1");

    // The first check runs inside apply, so the tabs are already moved without any tick; Safari,
    // on an unblocked host, is left where it was.
    controller->apply({"example.com", "news.example.com"});

    // The blocked page's own fragment gives way to the address it carries.
    EXPECT_EQ(tab(chromeBundle), blockedPageFor("news.example.com", "https://www.News.example.com/story?id=1"));
    EXPECT_EQ(tab(safariBundle), "https://other.org/");
    EXPECT_TRUE(controller->isPolling());
}

// A blocklist entry, through the policy, to the rules the browsers are handed
// and the front tabs sent to the blocked page: a domain is normalised once.
TEST_F(BrowserRedirectBlockingControllerTest, BlocklistEntryBlocksItsDomainAndItsSubdomainsOnly) {
    struct Case {
        std::string entry;
        std::string domain;
        std::vector<std::string> blockedHosts;
        std::vector<std::string> openHosts;
    };
    for (const auto& [entry, domain, blockedHosts, openHosts] : std::initializer_list<Case>{
             {"*.www.example.com",
              "www.example.com",
              {"www.example.com", "a.www.example.com"},
              {"example.com", "mail.example.com"}},
             {"www.www.example.com", "www.example.com", {"www.example.com"}, {"example.com"}},
             {"www.example.com",
              "example.com",
              {"example.com", "www.example.com", "mail.example.com"},
              {"badexample.com", "example.org"}},
             {"*.example.com", "example.com", {"example.com", "a.b.example.com"}, {"example.org"}},
             {"www.*.example.com", "example.com", {"example.com"}, {"badexample.com"}},
             {"*..example.com", "example.com", {"example.com", "www.example.com"}, {"example.org"}},
             {" HTTPS://WWW.News.Example.com:8080/path ",
              "news.example.com",
              {"news.example.com", "www.news.example.com"},
              {"example.com", "mail.example.com"}},
         }) {
        SCOPED_TRACE(entry);
        const WebsiteBlockingSnapshot snapshot{.blocklists = {WebsiteBlocklist{.id = "list", .urls = {entry}}}};
        const auto domains = blockedDomains({"list"}, snapshot);
        EXPECT_EQ(domains, std::vector{domain});
        // A fresh controller per case keeps handed to this case's single list and starts the set
        // from empty again.
        controller = makeController("https://tidewell.example/blocked-page");
        browsers->launch(chromeBundle, "https://other.org/");

        controller->apply(domains);
        EXPECT_EQ(sources->handed, (std::vector<std::vector<BlockedNavigation>>{
                                       {{domain, platform::URL::fromString(blockedPageFor(domain)).value()}}}));
        for (const auto& host : blockedHosts) {
            const auto address = "https://" + host + "/x";
            // Each host is written into the tab, then one tick lets the poll find it and redirect
            // it with the host's own address carried along.
            tab(chromeBundle) = address;
            tick();
            EXPECT_EQ(tab(chromeBundle), blockedPageFor(domain, address)) << host;
        }
        for (const auto& host : openHosts) {
            tab(chromeBundle) = "https://" + host + "/x";
            tick();
            EXPECT_EQ(tab(chromeBundle), "https://" + host + "/x") << host;
        }
        // The last blocked host's tab, left on the blocked page, goes back when blocking ends.
        const auto sentAway = "https://" + blockedHosts.back() + "/x";
        tab(chromeBundle) = blockedPageFor(domain, sentAway);
        // The release runs inside apply, so the tab is back without a tick.
        controller->apply({});
        EXPECT_EQ(tab(chromeBundle), sentAway);
    }
}

TEST_F(BrowserRedirectBlockingControllerTest, TabOnTheBlockedPageIsLeftAloneEvenWhenItsHostIsBlocked) {
    browsers->launch(safariBundle, "https://WWW.tidewell.example/blocked-page?type=focus&domain=example.com");
    browsers->launch(chromeBundle, "https://tidewell.example/pricing");

    // The Safari tab stays although its host is blocked: it is already on the blocked page. The
    // Chrome tab on another page of the same host is sent there. Two reads per browser come first,
    // one set for the release pass and one for the check, then a single set for Chrome.
    controller->apply({"example.com", "tidewell.example"});

    // The release pass reads first, since the set changed from empty.
    EXPECT_EQ(takeScripts(),
              (std::vector<std::string>{
                  "read com.apple.Safari",
                  "read com.google.Chrome",
                  "read com.apple.Safari",
                  "read com.google.Chrome",
                  "set com.google.Chrome " + blockedPageFor("tidewell.example", "https://tidewell.example/pricing"),
              }));
}

TEST_F(BrowserRedirectBlockingControllerTest, HandsTheBrowsersTheBlockedDomainsWhenTheSetChanges) {
    const auto navigation = [](const std::string& domain) {
        return BlockedNavigation{domain, platform::URL::fromString(blockedPageFor(domain)).value()};
    };
    // Duplicates and the empty string are dropped and the list comes out sorted, so the reordered
    // second call is no change and hands nothing. The first empty set hands an empty list once;
    // the repeat hands nothing.
    controller->apply({"news.example.com", "example.com", "example.com", ""});
    controller->apply({"example.com", "news.example.com"});
    controller->apply({});
    controller->apply({});

    EXPECT_EQ(sources->handed, (std::vector<std::vector<BlockedNavigation>>{
                                   {navigation("example.com"), navigation("news.example.com")},
                                   {},
                               }));
}

// Reapplying the same set 300ms in does not restart the timer: nothing runs at 499ms, and the poll
// fires at 500ms, counted from the first apply.
TEST_F(BrowserRedirectBlockingControllerTest, PollsEveryHalfSecondWithoutRestartingTheTimer) {
    browsers->launch(chromeBundle, "https://other.org/");
    controller->apply({"example.com"});
    clock.advance(300ms);
    controller->apply({"example.com"});
    tab(chromeBundle) = "https://example.com/late";
    takeScripts();

    clock.advance(199ms);
    mainActor.runUntilIdle();
    EXPECT_EQ(takeScripts(), std::vector<std::string>{});

    clock.advance(1ms);
    mainActor.runUntilIdle();
    EXPECT_EQ(tab(chromeBundle), blockedPageFor("example.com", "https://example.com/late"));
}

// On the clock's whole half seconds, however far into one blocking starts: every
// other poll then shares its wake-up with the menu-bar refresh's tick.
TEST_F(BrowserRedirectBlockingControllerTest, PollsOnTheClocksWholeHalfSeconds) {
    // Starting 300ms past a whole half second, the first poll comes 200ms later: at 499ms the tab
    // is untouched, and at 500ms it is redirected.
    browsers->launch(chromeBundle, "https://other.org/");
    clock.advance(300ms);
    controller->apply({"example.com"});
    tab(chromeBundle) = "https://example.com/late";

    clock.advance(199ms);
    mainActor.runUntilIdle();
    EXPECT_EQ(tab(chromeBundle), "https://example.com/late");

    clock.advance(1ms);
    mainActor.runUntilIdle();
    EXPECT_EQ(tab(chromeBundle), blockedPageFor("example.com", "https://example.com/late"));
}

TEST_F(BrowserRedirectBlockingControllerTest, ReleasePassSendsBackOnlyTabsForDomainsNoLongerBlocked) {
    browsers->launch(safariBundle, "https://other.org/");
    browsers->launch(chromeBundle, "https://other.org/");
    browsers->launch(braveBundle, "https://other.org/");
    browsers->launch(edge, "https://other.org/");
    controller->apply({"a.com", "b.com", "news.b.com"});
    tab(safariBundle) = blockedPageFor("a.com");
    tab(chromeBundle) = blockedPageFor("news.b.com");
    tab(braveBundle) = blockedPageFor("c.com");
    tab(edge) = blockedPageFor("A.com") + "&domain=b.com";

    controller->apply({"b.com"});

    EXPECT_EQ(tab(safariBundle), "https://a.com");
    EXPECT_EQ(tab(chromeBundle), blockedPageFor("news.b.com"));
    EXPECT_EQ(tab(braveBundle), blockedPageFor("c.com"));
    EXPECT_EQ(tab(edge), "https://a.com");
}

TEST_F(BrowserRedirectBlockingControllerTest, ReleasePassRunsBeforeTheCheckAndOnlyWhenTheSetChanges) {
    browsers->launch(safariBundle, "https://other.org/");
    controller->apply({"a.com", "b.com"});
    tab(safariBundle) = blockedPageFor("a.com");
    takeScripts();

    // Same set in a new order: no release pass, only the check's read. A real change runs the
    // release read and set before the check's read.
    controller->apply({"b.com", "a.com"});
    EXPECT_EQ(takeScripts(), std::vector<std::string>{"read com.apple.Safari"});

    controller->apply({"b.com"});
    EXPECT_EQ(takeScripts(), (std::vector<std::string>{
                                 "read com.apple.Safari",
                                 "set com.apple.Safari https://a.com",
                                 "read com.apple.Safari",
                             }));
}

TEST_F(BrowserRedirectBlockingControllerTest, EmptyApplyReleasesTabsAndStopsPolling) {
    browsers->launch(safariBundle, "https://other.org/");
    browsers->launch(chromeBundle, "https://other.org/");
    controller->apply({"a.com"});
    tab(safariBundle) = blockedPageFor("a.com");
    tab(chromeBundle) = blockedPageFor("never-blocked.com");
    takeScripts();

    // A set holding only the empty string counts as empty. Safari is released, the Chrome tab for
    // a domain never blocked is read and left, no check runs, and polling stops with no timer left
    // pending.
    controller->apply({""});

    EXPECT_EQ(takeScripts(), (std::vector<std::string>{
                                 "read com.apple.Safari",
                                 "set com.apple.Safari https://a.com",
                                 "read com.google.Chrome",
                             }));
    EXPECT_FALSE(controller->isPolling());
    tab(chromeBundle) = "https://a.com/";
    for (int ticks = 0; ticks < 4; ++ticks) tick();
    EXPECT_EQ(takeScripts(), std::vector<std::string>{});
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(BrowserRedirectBlockingControllerTest, DomainsWithQueryCharactersRoundTripThroughTheBlockedPage) {
    browsers->launch(chromeBundle, "https://www.a&b+c.example/");

    controller->apply({"a&b+c.example"});
    // The domain parameter percent-escapes & and +, and on release the escaped domain decodes back
    // to its own characters.
    EXPECT_EQ(tab(chromeBundle), blockedPageFor("a%26b%2Bc.example", "https://www.a&b+c.example/"));

    controller->apply({});
    EXPECT_EQ(tab(chromeBundle), "https://a&b+c.example");
}

TEST_F(BrowserRedirectBlockingControllerTest, ReleasedTabGoesBackToTheWholeAddressItWasOn) {
    // A "domain" item and a query of its own in the address, which the blocked page must not read as its own.
    const std::string address = "http://News.Example.com:8080/a%20b/c?q=1&domain=other.org&url=x#part&two";
    // Port, an escaped path, a query with its own domain and url items, and a fragment with & must
    // all survive the round trip.
    browsers->launch(chromeBundle, address);

    controller->apply({"example.com"});
    EXPECT_EQ(tab(chromeBundle), blockedPageFor("example.com", address));

    // Switching to another set releases example.com, so the release pass sends the tab back to the
    // full address.
    controller->apply({"other.org"});
    EXPECT_EQ(tab(chromeBundle), address);
}

// Anyone can open the blocked page with an address of their choosing: a tab
// goes back only to a web address on the released domain, else to the domain.
TEST_F(BrowserRedirectBlockingControllerTest, ReleasedTabGoesBackOnlyToAWebAddressOnItsDomain) {
    struct Case {
        std::string carried;
        bool restored;
    };
    browsers->launch(chromeBundle, "https://other.org/");
    for (const auto& [carried, restored] : std::initializer_list<Case>{
             {"https://a.com/x", true},
             {"https://www.mail.a.com/x?y=1#z", true},
             {"HTTP://A.COM/Up", true},
             {"https://evil.com/", false},
             {"https://a.com.evil.com/", false},
             {"https://evila.com/", false},
             {"https://a.com@evil.com/", false},
             {"https://evil.com%2F.a.com/", false},
             {"https://evil.com/&x=https://a.com/", false},
             {"javascript:alert(1)//a.com", false},
             {"file:///a.com/etc/passwd", false},
             {"ftp://a.com/", false},
             {"//a.com/no-scheme", false},
             {"", false},
         }) {
        SCOPED_TRACE(carried);
        controller->apply({"a.com"});
        tab(chromeBundle) = blockedPageFor("a.com", carried);

        controller->apply({});
        EXPECT_EQ(tab(chromeBundle), restored ? carried : "https://a.com");
    }
}

TEST_F(BrowserRedirectBlockingControllerTest, FailuresAreLoggedPrivatelyAtMostOncePerTenSeconds) {
    browsers->launch(safariBundle, "https://other.org/");
    browsers->launch(chromeBundle, "https://other.org/").failure =
        "Not authorized to send Apple events to Google Chrome.";
    const platform::LogEntry failureEntry{platform::LogLevel::error, "com.tidewellworks.macos",
                                          "BrowserRedirectBlocking", "Browser redirect check failed: <private>"};

    // The failing Chrome script is logged once, at error level with its detail marked private,
    // during apply's own check.
    controller->apply({"example.com"});
    EXPECT_EQ(logs->entries(), std::vector{failureEntry});

    // Nineteen ticks are 9.5s, still inside the ten seconds; the twentieth reaches 10s and logs
    // again.
    for (int ticks = 0; ticks < 19; ++ticks) tick();
    EXPECT_EQ(logs->entries().size(), 1u);
    tick();
    EXPECT_EQ(logs->entries().size(), 2u);

    // A completed redirect clears the throttle, so the next failure logs at once.
    tab(safariBundle) = "https://example.com/";
    tick();
    EXPECT_EQ(tab(safariBundle), blockedPageFor("example.com", "https://example.com/"));
    EXPECT_EQ(logs->entries(), std::vector(3, failureEntry));
}

// A browser reached through its extension answers a read a poll late, so
// polls can still see a tab on the site while it is on its way to the blocked
// page. It goes there once; it is sent again only once it is seen back on the
// site, or when its redirect failed or ended without moving it.
TEST_F(BrowserRedirectBlockingControllerTest, TabIsSentToTheBlockedPageOnceWhileOnItsWay) {
    std::vector<BrowserBridgeMessage> sent;
    // Each message the controller sends through this connection is kept in sent, so the test can
    // answer a request by its id.
    const auto extension = BrowserBridgeConnection::create(
        "chromium", [&](const BrowserBridgeMessage& message) { sent.push_back(message); }, mainActor);
    controller =
        Controller::create(BrowserTabSources::fixed({std::make_shared<NativeMessagingBrowserTabController>(extension)}),
                           platform::URL::fromString("https://tidewell.example/blocked-page").value(),
                           platform::Logger{"com.tidewellworks.macos", "BrowserRedirectBlocking", logs}, 500ms, true,
                           10s, clock, mainActor);
    // The most recent sent message of the given kind, or a default-constructed one if none was
    // sent yet.
    const auto last = [&]<class Request>(std::type_identity<Request>) {
        const auto request = std::ranges::find_if(sent.rbegin(), sent.rend(), [](const BrowserBridgeMessage& message) {
            return std::holds_alternative<Request>(message);
        });
        return request == sent.rend() ? Request{} : std::get<Request>(*request);
    };
    // Answers the latest read with tab 7 at url.
    const auto answerRead = [&](const std::string& url) {
        extension->receive(
            BrowserBridgeActiveTab{last(std::type_identity<BrowserBridgeGetActiveTab>{}).id, BrowserBridgeTab{7, url}});
    };
    // Copies the latest set's id into the answer, whether it is a success or a failure.
    const auto answerSet = [&](auto answer) {
        answer.id = last(std::type_identity<BrowserBridgeSetTabURL>{}).id;
        extension->receive(answer);
    };
    const auto setsSent = [&] {
        return std::ranges::count_if(sent, [](const BrowserBridgeMessage& message) {
            return std::holds_alternative<BrowserBridgeSetTabURL>(message);
        });
    };
    const std::string site = "https://example.com/story";
    const std::string blockedPage = blockedPageFor("example.com", site);

    controller->apply({"example.com"});
    mainActor.runUntilIdle();
    // apply has already sent a read; answering it and ticking sends one set. That set names tab 7,
    // the site as the URL expected there, and the blocked page.
    answerRead(site);
    tick();
    ASSERT_EQ(setsSent(), 1);
    EXPECT_EQ(last(std::type_identity<BrowserBridgeSetTabURL>{}),
              (BrowserBridgeSetTabURL{last(std::type_identity<BrowserBridgeSetTabURL>{}).id, 7, site, blockedPage}));

    // Two polls read while the redirect is in flight, the second asked before its answer came.
    answerRead(site);
    tick();
    answerSet(BrowserBridgeTabURLSet{});
    answerRead(site);
    tick();
    EXPECT_EQ(setsSent(), 1);
    // The tab is now seen on the blocked page, so nothing more is sent.
    answerRead(blockedPage);
    tick();
    EXPECT_EQ(setsSent(), 1);

    // Back on the site: sent again, once.
    answerRead(site);
    tick();
    answerRead(site);
    tick();
    EXPECT_EQ(setsSent(), 2);
    // That redirect failed: sent again.
    answerSet(BrowserBridgeFailure{0, "No tab with id: 7."});
    // Two ticks let the failure be taken in and the next poll send the set again.
    tick();
    tick();
    EXPECT_EQ(setsSent(), 3);
    // That one was answered, and a read asked afterwards still shows the site: sent again.
    answerSet(BrowserBridgeTabURLSet{});
    answerRead(site);
    tick();
    answerRead(site);
    tick();
    EXPECT_EQ(setsSent(), 4);
}

// Blocking with no browser host connected sets no timer, so it wakes nobody; a
// host that connects while blocking is asked for its tab at once and polled
// from then on, until the last host goes.
TEST_F(BrowserRedirectBlockingControllerTest, PollsOnlyWhileABrowserHostIsConnected) {
    const testing::TemporaryFolder folder;
    std::shared_ptr<BrowserBridgeServer> server =
        BrowserBridgeServer::listen(mainActor, folder.path(), platform::Logger("test", "BrowserBridge", logs)).value();
    controller = Controller::create(server, platform::URL::fromString("https://tidewell.example/blocked-page").value(),
                                    platform::Logger{"com.tidewellworks.macos", "BrowserRedirectBlocking", logs}, 500ms,
                                    true, 10s, clock, mainActor);
    // Reads the next message the host received and unpacks it as the expected kind. A missing
    // message gives a default one; another kind makes std::get throw.
    const auto received = [&]<class Message>(testing::FakeBrowserHost& host, std::type_identity<Message>) {
        const auto text = host.receive(mainActor);
        return text ? std::get<Message>(decodeBrowserBridgeMessage(*text).value()) : Message{};
    };
    // A host that connects while blocking is handed the blocked navigations first, so the list
    // must not be empty.
    const auto connect = [&] {
        auto host = std::make_unique<testing::FakeBrowserHost>(folder.path() / BrowserBridgeServer::socketName);
        host->send(encodeBrowserBridgeMessage(BrowserBridgeHello{"chromium"}));
        EXPECT_FALSE(received(*host, std::type_identity<BrowserBridgeBlockNavigations>{}).redirects.empty());
        return host;
    };

    // With no host connected, apply starts no poll and leaves no timer pending.
    controller->apply({"example.com"});
    mainActor.runUntilIdle();
    EXPECT_FALSE(controller->isPolling());
    EXPECT_EQ(clock.pendingCount(), 0u);

    auto first = connect();
    // The host is asked for its active tab at once on connecting, and polling starts.
    const auto read = received(*first, std::type_identity<BrowserBridgeGetActiveTab>{});
    EXPECT_TRUE(controller->isPolling());
    const std::string site = "https://example.com/story";
    const auto answered = server->answersReceived();
    first->send(encodeBrowserBridgeMessage(BrowserBridgeActiveTab{read.id, BrowserBridgeTab{7, site}}));
    // Waiting until the server counts the answer keeps the tick from polling before the read is
    // seen.
    ASSERT_TRUE(testing::runUntil(mainActor, [&] { return server->answersReceived() > answered; }));
    tick();
    EXPECT_EQ(received(*first, std::type_identity<BrowserBridgeSetTabURL>{}).url, blockedPageFor("example.com", site));

    // A second profile keeps the poll going when the first goes, and the last one stops it.
    auto second = connect();
    first->disconnect();
    // Once the server shows one tab, the first host is gone, and polling goes on for the second.
    ASSERT_TRUE(testing::runUntil(mainActor, [&] { return server->tabs().size() == 1; }));
    mainActor.runUntilIdle();
    EXPECT_TRUE(controller->isPolling());
    second->disconnect();
    ASSERT_TRUE(testing::runUntil(mainActor, [&] { return !controller->isPolling(); }));
    EXPECT_EQ(clock.pendingCount(), 0u);
    // Ten seconds after the last host left, not a single message is sent.
    const auto sent = server->messagesSent();
    clock.advance(10s);
    mainActor.runUntilIdle();
    EXPECT_EQ(server->messagesSent(), sent);
}

TEST_F(BrowserRedirectBlockingControllerTest, TickAfterTheControllerIsGoneDoesNothing) {
    browsers->launch(chromeBundle, "https://other.org/");
    controller->apply({"example.com"});
    tab(chromeBundle) = "https://example.com/";
    takeScripts();

    // The poll is due when the controller is dropped. Draining the actor afterwards must run no
    // script and leave the tab on the blocked site.
    clock.advance(500ms);
    controller.reset();
    mainActor.runUntilIdle();

    EXPECT_EQ(takeScripts(), std::vector<std::string>{});
    EXPECT_EQ(tab(chromeBundle), "https://example.com/");
}

}  // namespace
}  // namespace tidewell
