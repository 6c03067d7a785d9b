/*
 * Tests how a ServedWindow turns a view host's rendered tree into versioned HTML page bodies, and
 * how it checks what a page sends back. A page sends interactions, keys, scroll reports and state,
 * and each is weighed against the body version the page says it saw. Fixture tests use the host,
 * session, main actor and log that FocusScreenTest provides, while the panel and clock tests build
 * their own host on a ManualClock. Most tests follow one order: change a store, run the main actor
 * until idle, then call body(). The window only renders once a page is open, and on clock ticks it
 * writes only the subtrees that changed.
 */
#include "platform/appkit/ServedWindow.h"

#include "platform/appkit/FocusScreen.h"
#include "platform/async/MainActor.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/KeptView.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

// The base fixture is constructed before this member, so host and logger() already exist when the
// window is built over them.
struct ServedWindowTest : FocusScreenTest {
    ServedWindow window{host, "Tidewell", logger()};

    template <class Kind>
    std::string idOf(std::string_view text = {}) {
        // Takes the first node of the given kind whose text contains the given text, and an empty
        // text matches any node of that kind. An empty returned path means nothing matched, so
        // callers either assert it is non-empty or pass it on to check that it is refused.
        const ui::Node* node = host->tree().find([&](const ui::Node& candidate) {
            return candidate.is<Kind>() && (text.empty() || candidate.findText(text) != nullptr);
        });
        return node ? node->path : std::string();
    }

    // The version is the one the page claims its control came from, and the return value tells
    // whether the window accepted the event.
    bool act(std::string node, std::uint64_t version, ui::Interaction interaction) {
        return window.receive(PageInteraction{std::move(node), version, std::move(interaction)});
    }
};

// Calling body() twice with nothing changed must keep the same version; moving from 25 to 26
// minutes must raise it.
TEST_F(ServedWindowTest, ABodyGetsANewVersionOnlyWhenWhatItShowsChanges) {
    const PageBody first = window.body();
    EXPECT_NE(first.tree->html().find("25 minutes"), std::string::npos);
    EXPECT_EQ(window.body().version, first.version);

    session->minutes = 26;
    // The store change reaches the host only after the main actor drains its queue, so body() is
    // read after this call.
    mainActor.runUntilIdle();
    const PageBody second = window.body();
    EXPECT_GT(second.version, first.version);
    EXPECT_NE(second.tree->html().find("26 minutes"), std::string::npos);
}

// The Cancel path is taken at the version the page saw. After the session changes, that same path
// holds a button with a different label, so an event stamped with the old version must not reach
// it.
TEST_F(ServedWindowTest, RefusesAnEventForAControlThatChangedMeaningSinceThePageSawIt) {
    const std::uint64_t seen = window.body().version;
    const std::string cancel = idOf<ui::kind::Button>("Cancel");
    ASSERT_FALSE(cancel.empty());

    session->minutes = 45;  // "Cancel" becomes "Stop focusing" at the same place
    mainActor.runUntilIdle();
    EXPECT_EQ(idOf<ui::kind::Button>("Stop focusing"), cancel);
    // The event is refused and cancels stays 0, because the control at that path no longer means
    // what the page showed.
    EXPECT_FALSE(act(cancel, seen, ui::interaction::Press{}));
    EXPECT_EQ(session->cancels, 0);

    const std::uint64_t current = window.body().version;
    // A version the page cannot have seen yet is refused too.
    EXPECT_FALSE(act(cancel, current + 1, ui::interaction::Press{}));
    // Only the exact current version is accepted here: current + 1 was refused just above.
    EXPECT_TRUE(act(cancel, current, ui::interaction::Press{}));
    EXPECT_EQ(session->cancels, 1);
}

// At 20 minutes the button still reads Cancel, so an event stamped with the older version still
// reaches it.
TEST_F(ServedWindowTest, AControlUnchangedSinceAnOlderVersionStillTakesEvents) {
    const std::uint64_t seen = window.body().version;
    session->minutes = 20;
    mainActor.runUntilIdle();
    // The result is discarded; the call makes the window take the newer render before the event
    // carrying the older version arrives.
    window.body();
    EXPECT_TRUE(act(idOf<ui::kind::Button>("Cancel"), seen, ui::interaction::Press{}));
    EXPECT_EQ(session->cancels, 1);
}

// SetOn carries the value the page wants, so sending true twice leaves blockApps true instead of
// toggling it back off.
TEST_F(ServedWindowTest, AToggleIsSetToTheValueThePageAsksForSoARepeatCannotFlipItBack) {
    const std::uint64_t version = window.body().version;
    const std::string toggle = idOf<ui::kind::Toggle>();
    EXPECT_TRUE(act(toggle, version, ui::interaction::SetOn{true}));
    EXPECT_TRUE(act(toggle, version, ui::interaction::SetOn{true}));
    EXPECT_TRUE(session->blockApps);
    EXPECT_TRUE(act(toggle, version, ui::interaction::SetOn{false}));
    EXPECT_FALSE(session->blockApps);
}

// Covers four refusals: an unknown path, SetOn on a text field, Press on a disabled button, and
// SetOn on a button that only takes Press. The session counters show none of them had an effect.
TEST_F(ServedWindowTest, RefusesUnknownNodesAndActionsThatDoNotFitTheControl) {
    const std::uint64_t version = window.body().version;
    EXPECT_FALSE(act("root/99", version, ui::interaction::Press{}));
    EXPECT_FALSE(act(idOf<ui::kind::TextField>(), version, ui::interaction::SetOn{true}));
    EXPECT_FALSE(act(idOf<ui::kind::Button>("Disabled quit"), version, ui::interaction::Press{}));
    EXPECT_EQ(session->quits, 0);
    EXPECT_FALSE(act(idOf<ui::kind::Button>("Cancel"), version, ui::interaction::SetOn{true}));
    EXPECT_EQ(session->cancels, 0);
    // A scroll report reaches only a lazy list.
    EXPECT_FALSE(window.receive(PageListViewport{idOf<ui::kind::Button>("Cancel"), {}}));
    // Each refusal here is expected to leave a log line.
    EXPECT_FALSE(log->messages().empty());
}

// A page reports what it showed at its render; one that has not yet seen the render that took a list away may
// report it once more, which is no fault of the page's.
TEST_F(ServedWindowTest, AScrollReportFromBeforeAListWentIsDroppedQuietlyAndOneForNoListShownIsRefused) {
    // Counts log lines mentioning a scroll report, which separates a quiet drop from a logged
    // refusal.
    const auto scrollRefusals = [&] {
        return std::ranges::count_if(log->messages(),
                                     [](const std::string& line) { return line.contains("scroll report"); });
    };
    const std::uint64_t seen = window.body().version;
    session->minutes = 26;
    mainActor.runUntilIdle();
    const std::uint64_t current = window.body().version;
    ASSERT_GT(current, seen);

    // A report stamped with the older version may come from a page that still showed a list, so it
    // is dropped without a log line.
    EXPECT_FALSE(window.receive(PageListViewport{"root/99", {}, seen}));
    EXPECT_EQ(scrollRefusals(), 0);
    // At the current version no list can be at that path, so the refusal is logged once.
    EXPECT_FALSE(window.receive(PageListViewport{"root/99", {}, current}));
    EXPECT_EQ(scrollRefusals(), 1);
}

// The first flag of the key is the one the test's name calls Ctrl. Only "q" with that flag set
// reaches the quit button; the same key without it, or another key, is refused and quits stays 1.
TEST_F(ServedWindowTest, AShortcutWithCtrlReachesTheEnabledButtonHoldingIt) {
    const std::uint64_t version = window.body().version;
    EXPECT_TRUE(window.receive(PageKey{{"q", true, false, false}, version}));
    EXPECT_EQ(session->quits, 1);
    EXPECT_FALSE(window.receive(PageKey{{"q", false, false, false}, version}));
    EXPECT_FALSE(window.receive(PageKey{{"w", true, false, false}, version}));
    EXPECT_EQ(session->quits, 1);
}

// The three PageState fields map in order to scene phase (active or background), the body's dark
// flag, and the tree's reduceMotion.
TEST_F(ServedWindowTest, ThePagesVisibilityIsTheScenePhaseAndItsPreferencesTheAppearanceAndMotion) {
    window.receive(PageState{true, true, true});
    EXPECT_EQ(host->rootEnvironment().scenePhase, ui::ScenePhase::active);
    EXPECT_TRUE(window.body().dark);
    EXPECT_TRUE(host->tree().environment.reduceMotion);

    window.receive(PageState{false, false, false});
    EXPECT_EQ(host->rootEnvironment().scenePhase, ui::ScenePhase::background);
    EXPECT_FALSE(window.body().dark);
    EXPECT_FALSE(host->tree().environment.reduceMotion);

    window.receive(PageState{true, false});
    // Closing all pages sets the scene phase to background even though the last state reported the
    // page as visible.
    window.allPagesClosed();
    EXPECT_EQ(host->rootEnvironment().scenePhase, ui::ScenePhase::background);
}

// With no page open, the window's host renders nothing as its store changes;
// the page that opens gets the state as it is then. The page going away is
// still seen by the views.
TEST_F(ServedWindowTest, RendersNothingWhileNoPageIsOpenAndAnOpeningPageGetsTheCurrentState) {
    // onChange counts every notice the window gives that the page should fetch a new body.
    int changes = 0;
    window.onChange = [&] { ++changes; };
    const std::uint64_t before = host->renderVersion();
    session->minutes = 26;
    mainActor.runUntilIdle();
    // With no page open, a store change neither renders nor notifies.
    EXPECT_EQ(host->renderVersion(), before);
    EXPECT_EQ(changes, 0);

    // Opening a page makes body() show the current 26 minutes, not the value from before it
    // opened.
    window.pageOpened();
    EXPECT_NE(window.body().tree->html().find("26 minutes"), std::string::npos);
    session->minutes = 27;
    mainActor.runUntilIdle();
    EXPECT_GT(changes, 0);
    EXPECT_NE(window.body().tree->html().find("27 minutes"), std::string::npos);

    window.receive(PageState{true, false});
    mainActor.runUntilIdle();
    const std::uint64_t open = host->renderVersion();
    window.allPagesClosed();
    mainActor.runUntilIdle();
    // Closing pages causes one more render, so views see the background phase; after that, store
    // changes render nothing.
    EXPECT_GT(host->renderVersion(), open);
    const std::uint64_t closed = host->renderVersion();
    session->minutes = 28;
    mainActor.runUntilIdle();
    EXPECT_EQ(host->renderVersion(), closed);
}

// The seconds of the clock's time, as a timeline shows them.
ui::View secondsText(std::string_view label, Clock::TimePoint date) {
    // Whole seconds since the epoch, taken mod 60. For example, 1000h is 3,600,000 s, so at 1000h
    // + 1s this gives 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    return ui::Text(std::string(label) + " " + std::to_string(seconds % 60));
}

// A card worked out from the clock's minute, with a timeline of its own inside.
struct MinuteCard {
    ui::View body(ui::BuildContext& context) const {
        // Derived from the clock, so the card's text changes when the minute turns. At 1000h the
        // count is 60,000, giving "Minute 0"; 60 seconds later it is 60,001, giving "Minute 1".
        const auto minute = context.fromClock<long>([](Clock::TimePoint now) {
            return std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
        });
        return ui::VStack({ui::Text("Minute " + std::to_string(minute % 60)),
                           ui::TimelineView(Clock::TimePoint{}, 1s,
                                            [](Clock::TimePoint date) { return secondsText("Card second", date); })});
    }
};

// The bulk of a screen: rows that never change.
std::vector<ui::View> unchangingRows() {
    std::vector<ui::View> rows;
    // Forty fixed rows make up most of the HTML, so a partial write is measurably smaller than a
    // whole one.
    for (int row = 0; row < 40; ++row) rows.push_back(ui::Text("Row " + std::to_string(row) + " never changes"));
    return rows;
}

// Many rows in a padded frame on a background, whose height and last row follow a store, as the popover's do.
struct SizedPanel {
    // Shared with the test, which sets a new height and has the host observe its publisher to
    // trigger a render.
    std::shared_ptr<Published<int>> height;

    ui::View body() const {
        using namespace ui;
        std::vector<View> rows = unchangingRows();
        // The threshold is 300, so the starting 240 shows "Short" and 480 shows "Tall".
        rows.push_back(Text(height->value() > 300 ? "Tall" : "Short"));
        return VStack(std::move(rows))
            .padding(8)
            .frame(Frame::fixed(200, height->value()))
            .background(Color::white())
            .identifier("panel");
    }
};

TEST(ServedPanelTest, APanelsNewSizeSendsItsFramesStartTagAndWhatChangedInsideIt) {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    const auto height = std::make_shared<Published<int>>(240);
    const auto host = ui::ViewHost::create(SizedPanel{height}, mainActor, clock);
    // Without observing the publisher, setting the height would not re-render the host.
    host->observe(height->publisher());
    ServedWindow window(host, "Tidewell", Logger("test", "page", std::make_shared<MemoryLogSink>()));
    window.pageOpened();
    const PageBody before = window.body();

    *height = 480;
    mainActor.runUntilIdle();
    const PageBody after = window.body();
    const std::vector<PageSubtree> changes = after.tree->changesFrom(*before.tree);

    // Exactly two changes are expected: the frame's opening tag carrying the new height, and the
    // subtree holding the last row.
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_TRUE(changes[0].startTagOnly);
    EXPECT_TRUE(changes[0].html.starts_with("<div "));
    EXPECT_NE(changes[0].html.find("height:480px"), std::string::npos) << changes[0].html;
    // The first '>' is the last character, so the change is the opening tag alone and not the
    // element's content.
    EXPECT_EQ(changes[0].html.find('>'), changes[0].html.size() - 1) << changes[0].html;
    EXPECT_FALSE(changes[1].startTagOnly);
    EXPECT_NE(changes[1].html.find(">Tall<"), std::string::npos) << changes[1].html;
    // The unchanged rows must not be resent inside the changed subtree.
    EXPECT_EQ(changes[1].html.find("Row "), std::string::npos) << changes[1].html;
}

// Many rows that never change, around what shows the time: a timeline, one
// inside a card worked out from the minute, and one inside a kept view.
struct ClockedScreen {
    std::shared_ptr<Published<int>> revision;

    ui::View body() const {
        using namespace ui;
        std::vector<View> rows = unchangingRows();
        rows.push_back(
            TimelineView(Clock::TimePoint{}, 1s, [](Clock::TimePoint date) { return secondsText("Second", date); }));
        rows.push_back(MinuteCard{});
        // A kept view with key 0, whose inner timeline the clock test still expects to tick.
        rows.push_back(keptView(0, [](int) {
            return VStack({Text("Kept"), TimelineView(Clock::TimePoint{}, 1s, [](Clock::TimePoint date) {
                               return secondsText("Kept second", date);
                           })});
        }));
        rows.push_back(Text("Revision " + std::to_string(revision->value())));
        return VStack(std::move(rows));
    }
};

struct ClockedWindow {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    std::shared_ptr<Published<int>> revision = std::make_shared<Published<int>>(0);
    // Built in a lambda so the host can observe revision before the window is made. The members
    // are declared in the order they depend on each other: actor, clock and revision first, then
    // host, then window.
    std::shared_ptr<ui::ViewHost> host = [&] {
        auto shown = ui::ViewHost::create(ClockedScreen{revision}, mainActor, clock);
        shown->observe(revision->publisher());
        return shown;
    }();
    ServedWindow window{host, "Tidewell", Logger("test", "page", std::make_shared<MemoryLogSink>())};
};

TEST(ServedClockTest, ATickWritesOnlyWhatShowsTheTimeAndTheBodyStaysWhatAWholeWriteGives) {
    struct Case {
        std::string name;
        std::function<void(ClockedWindow&)> act;
        std::vector<std::string> shown;
        // True when the change is not clock-driven and the whole body is expected to be rewritten.
        bool writesWhole = false;
    };
    const std::vector<Case> cases{
        {"a tick within the minute",
         [](ClockedWindow& test) { test.clock.advance(1s); },
         {"Second 1", "Card second 1", "Kept second 1", "Minute 0"}},
        {"the tick that turns the minute",
         [](ClockedWindow& test) { test.clock.advance(60s); },
         {"Second 0", "Card second 0", "Kept second 0", "Minute 1"}},
        {"a change besides the clock",
         [](ClockedWindow& test) { *test.revision = 1; },
         {"Second 0", "Revision 1"},
         true},
    };
    for (const auto& [name, act, shown, writesWhole] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from a fresh window, so byte counts and versions do not carry over
        // between cases.
        ClockedWindow test;
        const PageBody before = test.window.body();
        const std::size_t written = test.window.bytesWritten();
        act(test);
        test.mainActor.runUntilIdle();
        const PageBody after = test.window.body();

        const std::string& html = after.tree->html();
        // Whatever was patched, the served body must equal a full HtmlPage render of the host's
        // current tree.
        EXPECT_EQ(html, ui::HtmlPage::body(test.host->tree(), ui::embeddedImage, "Tidewell").html);
        for (const auto& text : shown) EXPECT_NE(html.find(">" + text + "<"), std::string::npos) << text;
        const std::size_t rewritten = test.window.bytesWritten() - written;
        if (writesWhole) {
            // A non-clock change writes exactly the full body's bytes.
            EXPECT_EQ(rewritten, html.size());
            continue;
        }
        // A clock tick writes less than a quarter of the body, since the forty rows are left
        // untouched.
        EXPECT_LT(rewritten, html.size() / 4);
        // The page is sent what changed, found without comparing the bodies.
        ASSERT_EQ(after.changedFrom, before.tree);
        const auto sent = before.tree->replacing(after.changes);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->body.html(), html);
    }
}

// The timeline's content never depends on the time, so each tick renders but produces an identical
// body.
TEST(ServedClockTest, ATickThatDrawsNothingNewWritesNothing) {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    const auto host = ui::ViewHost::create(
        ui::VStack({ui::Text("Title"), ui::TimelineView(Clock::TimePoint{}, 1s,
                                                        [](Clock::TimePoint) { return ui::Text("Not the time"); })}),
        mainActor, clock);
    ServedWindow window(host, "Tidewell", Logger("test", "page", std::make_shared<MemoryLogSink>()));
    window.pageOpened();
    const PageBody before = window.body();
    const std::size_t written = window.bytesWritten();
    for (int tick = 0; tick < 3; ++tick) {
        const std::uint64_t rendered = host->renderVersion();
        clock.advance(1s);
        mainActor.runUntilIdle();
        // A render happened on each tick, yet the body tree stays the same object and no bytes are
        // written.
        ASSERT_GT(host->renderVersion(), rendered);
        EXPECT_EQ(window.body().tree, before.tree);
    }
    EXPECT_EQ(window.bytesWritten(), written);
}

}  // namespace
}  // namespace tidewell::platform
