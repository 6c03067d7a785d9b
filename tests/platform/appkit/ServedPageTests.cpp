#include "platform/appkit/FocusScreen.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/LazyVStack.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewHost.h"
#include "support/browser/HeadlessChromium.h"
#include "support/browser/HeldPageSockets.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::BrowserTab;
using testing::HeadlessChromium;

// The focus screen served on loopback and opened in headless Chromium.
struct ServedPageTest : FocusScreenTest {
    std::unique_ptr<PageServer> server = PageServer::start(mainActor, logger());
    HeadlessChromium browser{mainActor.context()};

    ServedPageTest() { server->serve("popover", std::make_shared<ServedWindow>(host, "Tidewell", logger())); }

    void run(asio::awaitable<void> steps) { runSteps(mainActor, std::move(steps)); }

    static std::string shows(std::string_view text) {
        return fmt::format("document.body.innerText.includes({})", nlohmann::json(text).dump());
    }
    static std::string isOpen() { return "document.documentElement.dataset.connection === 'open'"; }

    // The page, shown and then cut off: its connection lost and the one it opens next held unopened.
    asio::awaitable<BrowserTab> openCutOff(const nlohmann::json& reconnect = testing::patientReconnect) {
        return testing::openCutOff(browser, server->pageURL("popover"), shows("25 minutes"), reconnect);
    }
};

TEST_F(ServedPageTest, AServedViewFollowsItsStoreAndTakesClicksTypingAndShortcuts) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("popover"));
        co_await tab.waitFor(shows("25 minutes"));

        session->minutes = 50;
        co_await tab.waitFor(shows("50 minutes") + " && " + shows("Stop focusing"));

        co_await tab.click("button[data-node]");
        co_await tab.waitFor(shows("Cancels: 1"));
        EXPECT_EQ(session->cancels, 1);

        co_await tab.type("input[type=text]", "example.com");
        co_await tab.waitFor(shows("Site: example.com"));
        // The field kept its text and its caret through the update.
        const auto field =
            co_await tab.evaluate("[document.activeElement.value, document.activeElement.selectionStart]");
        EXPECT_EQ(field.at(0), "example.com");
        EXPECT_EQ(field.at(1), 11);
        co_await tab.press("Enter");
        co_await tab.waitFor(shows("Submitted: example.com") +
                             " && document.querySelector('input[type=text]').value === ''");

        co_await tab.click("input[type=checkbox]");
        co_await tab.waitFor(shows("Apps blocked"));
        EXPECT_TRUE(session->blockApps);

        co_await tab.evaluate("document.activeElement.blur()");
        co_await tab.press("q", true);
        co_await tab.waitFor(shows("Quits: 1"));
        co_await tab.press("w", true);  // held by a disabled button
        co_await tab.press("q", true);
        co_await tab.waitFor(shows("Quits: 2"));
        EXPECT_EQ(session->quits, 2);
    }());
}

// Any local user can open connections to the port and say nothing.
TEST_F(ServedPageTest, HeldConnectionsDoNotDenyThePageToTheHolderOfTheSecret) {
    run([&]() -> asio::awaitable<void> {
        std::vector<asio::ip::tcp::socket> held;
        for (int connection = 0; connection < 32; ++connection) {
            held.emplace_back(mainActor.context());
            co_await held.back().async_connect({asio::ip::make_address("127.0.0.1"), server->port()},
                                               asio::use_awaitable);
        }
        BrowserTab tab = co_await browser.open(server->pageURL("popover"));
        co_await tab.waitFor(isOpen() + " && " + shows("Cancel"));

        // The oldest silent ones made room for the newer: the listener's descriptors stay few.
        const std::size_t kept = PageServer::Limits{}.maximumUnprovenConnections;
        for (std::size_t oldest = 0; oldest < held.size() - kept; ++oldest) {
            char byte = 0;
            const auto [error, read] =
                co_await held[oldest].async_read_some(asio::buffer(&byte, 1), asio::as_tuple(asio::use_awaitable));
            EXPECT_EQ(error, asio::error::eof) << oldest;
        }
    }());
}

TEST_F(ServedPageTest, ASecondTabGetsTheSameStateAndBothFollowChanges) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab first = co_await browser.open(server->pageURL("popover"));
        co_await first.waitFor(shows("25 minutes"));
        co_await first.click("input[type=checkbox]");
        co_await first.waitFor(shows("Apps blocked"));

        BrowserTab second = co_await browser.open(server->pageURL("popover"));
        co_await second.waitFor(shows("Apps blocked") + " && document.querySelector('input[type=checkbox]').checked");
        EXPECT_EQ(server->connectionCount("popover"), 2U);

        session->minutes = 35;
        co_await first.waitFor(shows("35 minutes"));
        co_await second.waitFor(shows("35 minutes"));

        co_await second.close();
        co_await untilTrue([&] { return server->connectionCount("popover") == 1; });
        EXPECT_EQ(host->rootEnvironment().scenePhase, ui::ScenePhase::active);
        co_await first.close();
        co_await untilTrue([&] { return server->connectionCount("popover") == 0; });
        EXPECT_EQ(host->rootEnvironment().scenePhase, ui::ScenePhase::background);
    }());
}

TEST_F(ServedPageTest, APageMissingAChangedElementConnectsAgainForTheWholeBody) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("popover"));
        co_await tab.waitFor(shows("25 minutes"));
        const std::string minutes = host->tree().findText("25 minutes")->path;
        co_await tab.evaluate(fmt::format("document.querySelector('[data-path=\"{}\"]').remove()", minutes));

        session->minutes = 26;
        co_await tab.waitFor(shows("26 minutes") + " && " + isOpen());
        co_await tab.click("button[data-node]");
        co_await tab.waitFor(shows("Cancels: 1"));
        EXPECT_EQ(session->cancels, 1);
    }());
}

// What the user does while the page connects again reaches the program, in
// order, once the connection opens; a press on a control that changed its
// meaning meanwhile does not.
TEST_F(ServedPageTest, WhatIsDoneWhileThePageConnectsAgainArrivesOnceItOpens) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff();

        co_await tab.click("input[type=checkbox]");
        co_await tab.type("input[type=text]", "example.com");
        co_await tab.click("button[data-node]");
        // Meanwhile the button comes to mean something else.
        session->minutes = 50;
        EXPECT_FALSE(session->blockApps);
        EXPECT_EQ(session->site, "");

        co_await testing::releasePageSocket(tab);
        co_await tab.waitFor(isOpen() + " && " + shows("Apps blocked") + " && " + shows("Site: example.com") + " && " +
                             shows("Stop focusing"));
        EXPECT_TRUE(session->blockApps);
        EXPECT_EQ(session->site, "example.com");
        EXPECT_EQ(session->cancels, 0) << "a held press of a control whose meaning changed";
    }());
}

// Only so much is held: past it the page takes nothing more until it connects again.
TEST_F(ServedPageTest, ThePageHoldsSoManyActionsAndThenTakesNoMoreUntilItConnects) {
    constexpr int held = 64;
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff();
        for (int press = 0; press < held + 3; ++press) co_await tab.click("button[data-node]");
        // The pressed button keeps the focus, and the notice says why it does nothing more.
        EXPECT_TRUE((co_await tab.evaluate("document.activeElement === document.querySelector('button[data-node]') && "
                                           "document.activeElement.closest('[inert]') === null"))
                        .get<bool>());
        EXPECT_TRUE((co_await tab.evaluate(shows("Nothing more is taken until then"))).get<bool>());

        co_await testing::releasePageSocket(tab);
        co_await tab.waitFor(isOpen() + " && " + shows("Cancels: " + std::to_string(held)));
        co_await tab.click("button[data-node]");
        co_await tab.waitFor(shows("Cancels: " + std::to_string(held + 1)));
        EXPECT_EQ(session->cancels, held + 1);
    }());
}

// A page that gives up connecting again keeps only its notice: what was done
// meanwhile will never arrive, and nothing shows it as done.
TEST_F(ServedPageTest, APageThatStopsConnectingKeepsOnlyItsNotice) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openCutOff(testing::quickReconnect);
        co_await tab.click("input[type=checkbox]");
        co_await tab.evaluate("tidewellSockets.fail = true, tidewellSockets.release()");
        co_await tab.waitFor("document.documentElement.dataset.connection === 'lost'");
        EXPECT_TRUE((co_await tab.evaluate("document.querySelectorAll('button, input').length === 0 && " +
                                           shows("Tidewell is not reachable. Open Tidewell again to continue.")))
                        .get<bool>());
        EXPECT_EQ(co_await tab.evaluate("document.title"), "Tidewell is not reachable");
        EXPECT_FALSE(session->blockApps);
    }());
}

TEST_F(ServedPageTest, ThePageFollowsThePreferredAppearance) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("popover"));
        co_await tab.waitFor("document.documentElement.dataset.appearance === 'light'");
        co_await tab.preferDark(true);
        co_await tab.waitFor("document.documentElement.dataset.appearance === 'dark'");
        EXPECT_EQ(host->rootEnvironment().colorScheme, ui::ColorScheme::dark);
    }());
}

// A notice that fades out, over a second, when it is hidden.
struct Notice {
    ui::Binding<bool> shown;

    ui::View body() const {
        using namespace ui;
        const auto flag = shown;
        return VStack({shown.get() ? Text("Leaving soon").transition(Transition::opacity()).id("notice") : View(),
                       Button("Hide", [flag] { flag.set(false); }).id("hide")})
            .animation(Animation::easeInOut(1), shown.get() ? "shown" : "hidden");
    }
};

TEST_F(ServedPageTest, ALeavingViewPlaysItsExitTransitionBeforeItGoes) {
    const auto notice = ui::ViewHost::create(Notice{ui::Binding<bool>::owning(true)}, mainActor, clock);
    server->serve("notice", std::make_shared<ServedWindow>(notice, "Notice", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("notice"));
        co_await tab.waitFor(shows("Leaving soon"));
        // What the page shows when the exit starts, and when the notice goes, recorded as it happens.
        co_await tab.evaluate(R"js(
            window.exitStarted = new Promise((resolve) => document.addEventListener('animationstart', (event) => {
              if (event.animationName !== 'tw-exit-fade') return;
              resolve({at: performance.now(), text: event.target.textContent,
                       leaving: event.target.closest('[data-leaving]') !== null,
                       clickable: getComputedStyle(event.target).pointerEvents !== 'none'});
            }));
            new MutationObserver(() => {
              if (!document.body.innerText.includes('Leaving soon')) window.goneAt ??= performance.now();
            }).observe(document.body, {childList: true, subtree: true});
            true)js");
        co_await tab.click("button[data-node]");
        const auto started = co_await tab.evaluate("window.exitStarted");
        EXPECT_EQ(started.at("text"), "Leaving soon");
        EXPECT_TRUE(started.at("leaving"));
        EXPECT_FALSE(started.at("clickable"));
        co_await tab.waitFor("!" + shows("Leaving soon"));
        // It stayed for the whole second of its exit.
        const auto goneAt = co_await tab.evaluate("window.goneAt");
        EXPECT_GE(goneAt.get<double>() - started.at("at").get<double>(), 950.0);
    }());
}

// A panel that eases its size over a minute, as the popover does over a moment; its words dim as it grows.
struct GrowingPanel {
    ui::Binding<bool> tall;

    ui::View body() const {
        using namespace ui;
        const auto flag = tall;
        return VStack({Text("Words").opacity(tall.get() ? 0.5 : 1).identifier("words"),
                       Button("Grow", [flag] { flag.set(true); })})
            .frame(Frame::fixed(120, tall.get() ? 240 : 120))
            .animation(Animation::easeInOut(60), tall.get() ? "tall" : "short")
            .identifier("panel");
    }
};

TEST_F(ServedPageTest, AnEasedChangeAnimatesTheSizeAndTheChangedValuesAndNothingElse) {
    const auto panel = ui::ViewHost::create(GrowingPanel{ui::Binding<bool>::owning(false)}, mainActor, clock);
    server->serve("panel", std::make_shared<ServedWindow>(panel, "Panel", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("panel"));
        co_await tab.waitFor(shows("Grow"));
        co_await tab.click("button[data-node]");
        const std::string running =
            "document.getAnimations().filter((a) => a instanceof CSSTransition && a.playState === 'running')";
        co_await tab.waitFor(running + ".length > 0");
        const auto eased = co_await tab.evaluate(running + ".map((a) => a.transitionProperty).sort().join(' ')");
        EXPECT_EQ(eased, "height opacity");
        // Every element inside eases the properties a change can animate, and only those: a layout
        // property such as a flex item's shrink would otherwise creep through its values.
        for (const char* element : {"panel", "words"}) {
            const auto properties = co_await tab.evaluate(
                fmt::format("getComputedStyle(document.getElementById('{}')).transitionProperty", element));
            const std::string list = properties.get<std::string>();
            EXPECT_NE(list.find("height"), std::string::npos) << element << ": " << list;
            EXPECT_NE(list.find("opacity"), std::string::npos) << element << ": " << list;
            EXPECT_EQ(list.find("all"), std::string::npos) << element << ": " << list;
            EXPECT_EQ(list.find("flex"), std::string::npos) << element << ": " << list;
        }
    }());
}

// Site names cut in their middle, in a column narrower than the longest.
struct SiteNames {
    ui::View body() const {
        using namespace ui;
        const auto site = [](std::string name) {
            return Text(std::move(name)).lineLimit(1).truncationMode(TruncationMode::middle);
        };
        return VStack({site("short.example"), site("a-longer-site-name.example.org"),
                       site("a-very-long-subdomain-name.example.com/and/a/long/path/page")},
                      HorizontalAlignment::leading, 0)
            .frame(Frame::fixed(160, 60));
    }
};

TEST_F(ServedPageTest, AMiddleTruncatedTextKeepsItsStartAndItsEndInView) {
    const auto names = ui::ViewHost::create(SiteNames{}, mainActor, clock);
    server->serve("names", std::make_shared<ServedWindow>(names, "Names", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("names"));
        co_await tab.waitFor("document.querySelectorAll('.tw-middle').length === 3");
        // For each text: its width, whether its start and its end show, and which half is cut.
        const auto texts = co_await tab.evaluate(R"js([...document.querySelectorAll('.tw-middle')].map((text) => {
            const box = text.getBoundingClientRect();
            const head = text.querySelector('.tw-head'), tail = text.querySelector('.tw-tail');
            const end = (tail.firstElementChild ?? tail).getBoundingClientRect();
            return {width: box.width, startShows: head.getBoundingClientRect().left >= box.left - 0.5,
                    endShows: Math.abs(end.right - tail.getBoundingClientRect().right) < 0.5 && end.right <= box.right + 0.5,
                    headCut: head.scrollWidth > head.clientWidth,
                    tailCut: end.width > tail.getBoundingClientRect().width + 0.5};
        }))js");
        EXPECT_FALSE(texts.at(0).at("headCut") || texts.at(0).at("tailCut"));
        // The end fits by itself, so only the start gives way: no glyph of the end is cut in two.
        EXPECT_TRUE(texts.at(1).at("headCut"));
        EXPECT_FALSE(texts.at(1).at("tailCut"));
        EXPECT_TRUE(texts.at(2).at("headCut") && texts.at(2).at("tailCut"));
        for (const auto& text : texts) {
            EXPECT_LE(text.at("width").get<double>(), 160.5);
            EXPECT_TRUE(text.at("startShows"));
            EXPECT_TRUE(text.at("endShows"));
        }
    }());
}

// Lists capped at 120 points, in a scrolling column as tall as its content.
struct CappedLists {
    ui::View body() const {
        using namespace ui;
        const auto list = [](int rows, std::string id) {
            std::vector<View> lines;
            for (int row = 0; row < rows; ++row)
                lines.push_back(Text(fmt::format("Site {}", row)).frame(Frame::fixed(100, 20)));
            return ScrollView(VStack(std::move(lines), HorizontalAlignment::leading, 0))
                .frame(Frame::flexible().withMaxHeight(120))
                .id(std::move(id));
        };
        return ScrollView(
                   VStack({Text("Blocked sites"), list(30, "long"), list(3, "short")}, HorizontalAlignment::leading, 8))
            .frame(Frame::fixed(300, 400));
    }
};

// A card drawn on its own surface, under a bar whose background reaches past its content, as a popover's list
// under its floating tab bar.
struct BarOverCard {
    ui::View body() const {
        using namespace ui;
        const View card =
            Text("Card").frame(Frame::fixed(200, 100)).background(Color::rgb(1, 0, 0)).background(Color::clear());
        const View bar = View(Color::clear())
                             .frame(Frame::fixed(120, 40))
                             .padding(20)
                             .background(Color::rgb(0, 0, 1))
                             .identifier("bar");
        return ZStack({card, bar});
    }
};

TEST_F(ServedPageTest, ALaterChildOfAStackPaintsWhollyOverAnEarlierOne) {
    const auto stack = ui::ViewHost::create(BarOverCard{}, mainActor, clock);
    server->serve("stack", std::make_shared<ServedWindow>(stack, "Stack", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("stack"));
        co_await tab.waitFor("document.getElementById('bar') !== null");
        co_await tab.waitUntilSettled();
        // A point of the bar's background outside its content, over the card.
        const auto point = co_await tab.evaluate(
            "(() => { const box = document.getElementById('bar').getBoundingClientRect(); "
            "return [Math.round(box.left + 5), Math.round(box.top + 5)]; })()");
        nlohmann::json format{{"format", "png"}};
        const auto shot = co_await tab.call("Page.captureScreenshot", std::move(format));
        // The page's policy keeps out pictures from data addresses, so another tab reads the pixel.
        BrowserTab reader = co_await browser.open("data:text/html,<title>pixel</title>");
        const auto pixel = co_await reader.evaluate(fmt::format(
            "new Promise((done) => {{ const image = new Image(); image.onload = () => {{ "
            "const canvas = document.createElement('canvas'); canvas.width = image.width; "
            "canvas.height = image.height; const context = canvas.getContext('2d'); context.drawImage(image, 0, 0); "
            "done([...context.getImageData({}, {}, 1, 1).data].slice(0, 3)); }}; "
            "image.src = 'data:image/png;base64,{}'; }})",
            point.at(0).get<int>(), point.at(1).get<int>(), shot.at("data").get<std::string>()));
        EXPECT_EQ(pixel, nlohmann::json::array({0, 0, 255}));
    }());
}

TEST_F(ServedPageTest, ACappedScrollViewInAColumnAsTallAsItsContentTakesItsContentUpToTheCap) {
    const auto lists = ui::ViewHost::create(CappedLists{}, mainActor, clock);
    server->serve("lists", std::make_shared<ServedWindow>(lists, "Lists", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("lists"));
        co_await tab.waitFor("document.querySelectorAll('.tw-scroll').length === 3");
        const auto heights = co_await tab.evaluate(
            "[...document.querySelectorAll('.tw-scroll .tw-scroll')].map((list) => "
            "list.getBoundingClientRect().height)");
        EXPECT_NEAR(heights.at(0).get<double>(), 120, 0.5);
        EXPECT_NEAR(heights.at(1).get<double>(), 60, 0.5);
    }());
}

// Bars capped at 360 points inside their padding, in a column 600 points wide, as the popover's tab bar.
struct CappedBars {
    ui::View body() const {
        using namespace ui;
        const auto bar = [](std::string id) {
            return View(Color::rgb(0, 0, 1))
                .frame(Frame::fixed(std::nullopt, 20))
                .frame(Frame::flexible().withMaxWidth(360))
                .identifier(std::move(id))
                .padding(EdgeInsets{0, 20, 0, 20});
        };
        return VStack({bar("centred").frame(Frame::flexible(Alignment::bottom()).withMaxWidth(infinity)),
                       bar("leading").frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity)),
                       VStack({bar("in a trailing column")}, HorizontalAlignment::trailing)
                           .frame(Frame::flexible().withMaxWidth(infinity)),
                       ZStack({bar("in layers")}, Alignment::bottom())},
                      HorizontalAlignment::leading, 0)
            .frame(Frame::fixed(600, std::nullopt, Alignment::topLeading()))
            .identifier("column");
    }
};

TEST_F(ServedPageTest, ACappedViewInAWiderContainerIsPlacedByTheContainersAlignment) {
    const auto bars = ui::ViewHost::create(CappedBars{}, mainActor, clock);
    server->serve("bars", std::make_shared<ServedWindow>(bars, "Bars", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("bars"));
        co_await tab.waitFor("document.getElementById('in layers') !== null");
        const auto boxes = co_await tab.evaluate(
            "Object.fromEntries(['centred', 'leading', 'in a trailing column', 'in layers'].map((id) => { "
            "const box = document.getElementById(id).getBoundingClientRect(); "
            "const root = document.getElementById('column').getBoundingClientRect(); "
            "return [id, [box.left - root.left, box.width]]; }))");
        EXPECT_EQ(boxes, nlohmann::json::parse(
                             R"({"centred": [120, 360], "leading": [20, 360], "in a trailing column": [220, 360],
                                 "in layers": [120, 360]})"));
    }());
}

// A thousand rows, each with a button that counts its presses.
struct LongList {
    ui::View body() const {
        using namespace ui;
        return ScrollView(LazyVStack(
                              1000,
                              [](std::size_t index) { return View(PressableRow{index}).id(std::to_string(index)); }, 40,
                              HorizontalAlignment::leading, 4))
            .frame(Frame::fixed(300, 400));
    }
    struct PressableRow {
        std::size_t index;
        ui::View body(ui::BuildContext& context) const {
            const auto presses = context.state(ui::StateKey<int>{"presses"}, 0);
            return ui::Button("Row " + std::to_string(index) + " pressed " + std::to_string(*presses),
                              [presses] { presses.set(*presses + 1); });
        }
    };
};

TEST_F(ServedPageTest, ScrollingALongListToItsEndBuildsAndShowsItsLastRows) {
    const auto list = ui::ViewHost::create(LongList{}, mainActor, clock);
    server->serve("list", std::make_shared<ServedWindow>(list, "List", logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(server->pageURL("list"));
        co_await tab.waitFor(shows("Row 0 pressed 0"));
        EXPECT_LT((co_await tab.evaluate("document.querySelectorAll('[data-row]').length")).get<int>(), 100);
        EXPECT_EQ(co_await tab.evaluate("document.querySelector('[data-row]').getAttribute('aria-setsize')"), "1000");

        // The wheel turned over the list, as far as it goes.
        nlohmann::json wheel{{"type", "mouseWheel"}, {"x", 100}, {"y", 100}, {"deltaX", 0}, {"deltaY", 100000}};
        co_await tab.call("Input.dispatchMouseEvent", std::move(wheel));
        co_await tab.waitFor(shows("Row 999 pressed 0"));
        EXPECT_FALSE((co_await tab.evaluate(shows("Row 0 pressed"))).get<bool>());
        const auto lastRow = co_await tab.evaluate(
            "(() => { const box = document.querySelector('[data-row=\"999\"]').getBoundingClientRect(); "
            "return box.bottom > 0 && box.top < innerHeight; })()");
        EXPECT_EQ(lastRow, true);

        co_await tab.click("[data-row=\"999\"] button");
        co_await tab.waitFor(shows("Row 999 pressed 1"));
    }());
}

TEST_F(ServedPageTest, AWrongSecretHostOrOriginIsRefused) {
    const auto otherHost = ui::ViewHost::create(FocusScreen{std::make_shared<FocusSession>()}, mainActor, clock);
    const auto otherSite = PageServer::start(mainActor, logger());
    otherSite->serve("popover", std::make_shared<ServedWindow>(otherHost, "Other", logger()));
    const std::string origin = fmt::format("http://127.0.0.1:{}", server->port());
    const std::string secret = server->pageURL("popover").substr(origin.size() + 1, 64);
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(origin + "/" + std::string(64, 'a') + "/popover/");
        co_await tab.waitFor(shows("Open Tidewell again"));

        co_await tab.navigate(fmt::format("http://localhost:{}/{}/popover/", server->port(), secret));
        co_await tab.waitFor(shows("Wrong address"));

        // A page of another site on this machine, without our page's policy, tries to open the window's socket.
        nlohmann::json bypass{{"enabled", true}};
        co_await tab.call("Page.setBypassCSP", std::move(bypass));
        co_await tab.navigate(otherSite->pageURL("popover"));
        co_await tab.waitFor(isOpen());
        const std::string socket =
            "ws://127.0.0.1:" + std::to_string(server->port()) + "/" + secret + "/popover/socket";
        const auto outcome = co_await tab.evaluate(
            "new Promise((resolve) => { const socket = new WebSocket(" + nlohmann::json(socket).dump() +
            "); socket.onopen = () => resolve('open'); socket.onclose = () => resolve('refused'); })");
        EXPECT_EQ(outcome, "refused");
        EXPECT_EQ(server->connectionCount("popover"), 0U);
    }());
    for (const auto& message : log->messages()) EXPECT_EQ(message.find(secret), std::string::npos) << message;
}

}  // namespace
}  // namespace tidewell::platform
