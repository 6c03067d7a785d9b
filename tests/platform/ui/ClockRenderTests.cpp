/*
 * Checks that a clock tick rebuilds and sends only the views that read the clock. `ClockHost`
 * hosts `ClockScreen` on a manual clock and observes a `Published` revision. Its `sent()` drains
 * the main actor, renders, and diffs the new page against the page sent before, through
 * `PageBodyTree`. The tests count body builds per name in a shared map and compare the subtrees
 * sent with where the expected texts sit. They also check that views not rebuilt keep working
 * state, that state seeded from the clock only once stops rebuilds, what `rebuiltSince` reports,
 * and that a settled timeline stops asking for ticks.
 */
#include "platform/appkit/PageBodyTree.h"
#include "platform/async/MainActor.h"
#include "platform/reactive/Published.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/KeptView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tidewell::platform::ui {
namespace {

using namespace std::chrono_literals;

using Builds = std::map<std::string, int>;

// Reads nothing of the clock; keeps a count of its own.
struct CountedPart {
    // Points at the test's map; each build adds one to the "part" entry.
    Builds* builds;

    View body(BuildContext& context) const {
        ++(*builds)["part"];
        // The count is state, so it survives rebuilds of `ClockScreen`; the button's closure holds
        // the state handle and writes through it.
        const auto count = context.state(StateKey<int>{"count"}, 0);
        return VStack({Text("Part " + std::to_string(*count)), Button("Add", [count] { count.set(*count + 1); })});
    }
};

// A title, a part that reads nothing of the clock, a timeline that shows the
// seconds, and a line worked out from the clock's minute.
struct ClockScreen {
    Builds* builds;

    View body(BuildContext& context) const {
        ++(*builds)["screen"];
        // Reading the clock through `fromClock` makes the screen depend on this derived minute.
        // The cases below expect a rebuild only when the minute changes, not on every tick.
        const auto minute = context.fromClock<long>([](Clock::TimePoint now) {
            return std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
        });
        // Passing `builds` on lets `CountedPart` and the timeline count their own builds in the
        // same map.
        return VStack({Text("Title"), CountedPart{builds},
                       TimelineView(Clock::TimePoint{}, 1s,
                                    [builds = builds](Clock::TimePoint date) {
                                        // Counts each call of the timeline's content; a tick
                                        // inside the minute is expected to make only this count
                                        // rise.
                                        ++(*builds)["timeline"];
                                        const auto seconds =
                                            std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch());
                                        // The clock starts at 1000 h, which is 3,600,000 s, so the
                                        // first render shows "Second 0"; one tick later it shows
                                        // "Second 1".
                                        return Text("Second " + std::to_string(seconds.count() % 60));
                                    }),
                       Text("Minute " + std::to_string(minute % 60))});
    }
};

// Keeps the time it was first shown, as a timeline's start.
struct ShownSince {
    Builds* builds;
    bool madeOnce;

    View body(BuildContext& context) const {
        ++(*builds)["shown since"];
        // With `madeOnce` the lambda reads the clock only when the state is first made. The other
        // branch calls `context.now()` at every build, so every build reads the clock.
        const auto since = madeOnce ? context.state(StateKey<Clock::TimePoint>{"since"}, [&] { return context.now(); })
                                    : context.state(StateKey<Clock::TimePoint>{"since"}, context.now());
        // `since` is copied into the content, so the timeline shows the seconds since first
        // display without rebuilding `ShownSince`.
        return TimelineView(Clock::TimePoint{}, 1s, [since = *since](Clock::TimePoint date) {
            return Text(std::to_string(std::chrono::duration_cast<std::chrono::seconds>(date - since).count()) + " s");
        });
    }
};

struct ClockHost {
    MainActor mainActor;
    // 1000 h is 60,000 minutes and 3,600,000 seconds, so both the minute line and the second line
    // start at 0 modulo 60.
    ManualClock clock{Clock::TimePoint{} + 1000h};
    // Assigning a new value makes the observing host render again for a reason other than the
    // clock.
    Published<int> revision{0};
    Builds builds;
    // `host` is declared after `builds`, `mainActor`, `clock` and `revision`, so those are already
    // built when this lambda uses them.
    std::shared_ptr<ViewHost> host = [&] {
        auto shown = ViewHost::create(ClockScreen{&builds}, mainActor, clock);
        shown->observe(revision.publisher());
        return shown;
    }();
    // Starts empty, so the first `sent()` returns the whole page.
    PageBodyTree page{""};

    // What the page is sent for the render that follows.
    std::vector<PageSubtree> sent() {
        // Lets scheduled ticks and observed changes run before the tree is read.
        mainActor.runUntilIdle();
        PageBodyTree body(HtmlPage::body(host->tree()).html);
        auto changes = body.changesFrom(page);
        // The new page replaces the old one, so the next call reports only what changed after this
        // one.
        page = std::move(body);
        return changes;
    }
};

// Tests that need one host use the fixture's `ClockHost`; the table test builds its own host for
// each case.
struct ClockRenderTest : ::testing::Test, ClockHost {};

TEST_F(ClockRenderTest, ATickThatChangedNothingElseBuildsAndSendsOnlyWhatShowsTheTime) {
    struct Case {
        std::string name;
        std::function<void(ClockHost&)> act;
        Builds built;
        std::vector<std::string> sentTexts;
    };
    // After 60 s the seconds are 3,600,060, and modulo 60 that is 0 again, so only "Minute 1" is
    // sent. A revision change rebuilds every view, but none draws differently, so nothing is sent.
    const std::vector<Case> cases{
        {"a tick within the minute", [](ClockHost& test) { test.clock.advance(1s); }, {{"timeline", 1}}, {"Second 1"}},
        {"the tick that turns the minute",
         [](ClockHost& test) { test.clock.advance(60s); },
         {{"screen", 1}, {"part", 1}, {"timeline", 1}},
         {"Minute 1"}},
        {"a change besides the clock",
         [](ClockHost& test) { test.revision = 1; },
         {{"screen", 1}, {"part", 1}, {"timeline", 1}},
         {}},
    };
    // Each case gets a fresh host: the first `sent()` takes the whole page, and clearing `builds`
    // leaves only the builds caused by `act`.
    for (const auto& [name, act, built, sentTexts] : cases) {
        SCOPED_TRACE(name);
        ClockHost test;
        test.sent();
        test.builds.clear();
        act(test);
        const auto changes = test.sent();
        EXPECT_EQ(test.builds, built);
        std::vector<std::string> sentPaths;
        // Expected paths are looked up by text in the new tree, so the comparison does not depend
        // on how paths are spelled.
        for (const auto& text : sentTexts) sentPaths.push_back(test.host->tree().findText(text)->path);
        std::vector<std::string> changedPaths;
        for (const auto& change : changes) changedPaths.push_back(change.path);
        EXPECT_EQ(changedPaths, sentPaths);
    }
}

// The sequence is: count goes to 1, three ticks rebuild only the timeline, and a second press goes
// through the `CountedPart` that the ticks did not rebuild.
TEST_F(ClockRenderTest, WhatIsNotBuiltAgainKeepsItsStateAndStillActs) {
    sent();
    host->press(*host->tree().findText("Add")->enclosing<kind::Button>());
    sent();
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(1s);
        sent();
    }
    host->press(*host->tree().findText("Add")->enclosing<kind::Button>());
    // A rebuild of everything must keep the count at 2 rather than reset it.
    revision = 1;
    sent();
    EXPECT_NE(host->tree().findText("Part 2"), nullptr);
    EXPECT_NE(host->tree().findText("Second 3"), nullptr);
}

TEST(ClockRenderStateTest, AnInitialValueReadFromTheClockOnlyOnceLeavesTheViewToItsTimeline) {
    for (const bool madeOnce : {true, false}) {
        SCOPED_TRACE(madeOnce ? "made once" : "read at every build");
        MainActor mainActor;
        ManualClock clock{Clock::TimePoint{} + 1000h};
        Builds builds;
        // Each pass builds a fresh host with its own clock and build map.
        const auto host = ViewHost::create(ShownSince{&builds, madeOnce}, mainActor, clock);
        host->tree();
        // Each tick is followed by draining the main actor and reading the tree, so every
        // scheduled rebuild happens inside the loop.
        for (int tick = 0; tick < 3; ++tick) {
            clock.advance(1s);
            mainActor.runUntilIdle();
            host->tree();
        }
        EXPECT_NE(host->tree().findText("3 s"), nullptr);
        // The first tick builds the view again, since its first build read the clock.
        EXPECT_EQ(builds["shown since"], madeOnce ? 2 : 4);
    }
}

// A line that does not read the clock over a timeline that draws `draw(second)`.
struct TimedScreen {
    // Receives the whole seconds since the epoch and returns what the timeline shows for that
    // second.
    std::function<View(long second)> draw;

    View body(BuildContext&) const {
        return VStack({Text("Title"), TimelineView(Clock::TimePoint{}, 1s, [draw = draw](Clock::TimePoint date) {
                           return draw(
                               std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
                       })});
    }
};

// `rebuiltSince` is expected to list only views that were built again and also draw differently. A
// new closure counts as unchanged. A kept view with the same input is not rebuilt. A binding
// always counts as changed.
TEST(ClockRenderLookTest, ATickReportsAViewItBuiltAgainOnlyWhenItDrawsOtherwise) {
    struct Case {
        std::string name;
        std::function<View(long second)> draw;
        bool drawsOtherwise;
    };
    const std::vector<Case> cases{
        {"a text that stays", [](long) { return View(Text("Always")); }, false},
        {"a text showing the second", [](long second) { return View(Text(std::to_string(second))); }, true},
        {"a button whose action is made anew", [](long second) { return View(Button("Go", [second] {})); }, false},
        {"a colour that turns with the second",
         [](long second) { return Text("Blink").foregroundColor(second % 2 == 0 ? Color::black() : Color::white()); },
         true},
        {"kept rows whose inputs stay",
         [](long) {
             // `keptView` is given 0 at every tick, so its row is not reported.
             return View(VStack({keptView(0, [](int) { return View(Text("Kept")); }), Text("Around")}));
         },
         false},
        {"a kept row whose inputs change",
         [](long second) { return keptView(second, [](long shown) { return View(Text(std::to_string(shown))); }); },
         true},
        // What a binding shows is read as the page is written: a node cannot tell.
        {"a toggle", [](long) { return View(Toggle(Text("On"), Binding<bool>::constant(true))); }, true},
    };
    for (const auto& [name, draw, drawsOtherwise] : cases) {
        SCOPED_TRACE(name);
        MainActor mainActor;
        ManualClock clock{Clock::TimePoint{} + 1000h};
        const auto host = ViewHost::create(TimedScreen{draw}, mainActor, clock);
        host->tree();
        for (int tick = 0; tick < 2; ++tick) {
            // The version is taken before the tick; the `ASSERT_GT` below makes sure the tick
            // rendered even where nothing is reported.
            const std::uint64_t shown = host->renderVersion();
            clock.advance(1s);
            mainActor.runUntilIdle();
            host->tree();
            ASSERT_GT(host->renderVersion(), shown);
            const auto rebuilt = host->rebuiltSince(shown);
            ASSERT_TRUE(rebuilt.has_value());
            EXPECT_EQ(rebuilt->size(), drawsOtherwise ? 1u : 0u);
        }
    }
}

// Counts down to zero, where it stays until something else builds it again.
struct Countdown {
    Clock::TimePoint end;

    View body(BuildContext&) const {
        return TimelineView(
            Clock::TimePoint{}, 1s,
            [end = end](Clock::TimePoint date) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::seconds>(std::max(end - date, Clock::Duration{}));
                return Text(std::to_string(left.count()) + " left");
            },
            [end = end](Clock::TimePoint date) { return date >= end; });
    }
};

TEST(ClockRenderSettledTest, ASettledTimelineAsksForNoTickUntilSomethingElseBuildsItAgain) {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    Published<int> revision{0};
    // The end is 2 s after the start: one tick shows "1 left", the next "0 left".
    const auto host = ViewHost::create(Countdown{clock.now() + 2s}, mainActor, clock);
    host->observe(revision.publisher());
    const auto renderAfter = [&](Clock::Duration passed) {
        clock.advance(passed);
        mainActor.runUntilIdle();
        return host->tree().findText("0 left") != nullptr ? "settled" : "counting";
    };
    host->tree();
    EXPECT_STREQ(renderAfter(1s), "counting");
    EXPECT_STREQ(renderAfter(1s), "settled");
    const std::uint64_t settledVersion = host->renderVersion();
    // Ten more seconds must render nothing and leave no pending clock entry.
    renderAfter(10s);
    EXPECT_EQ(host->renderVersion(), settledVersion);
    EXPECT_EQ(clock.pendingCount(), 0u);

    // A change besides the clock builds the timeline again, and it still shows "0 left".
    revision = 1;
    mainActor.runUntilIdle();
    host->tree();
    EXPECT_GT(host->renderVersion(), settledVersion);
    EXPECT_NE(host->tree().findText("0 left"), nullptr);
}

// A timeline of seconds inside a view that works out the minute without showing it.
struct MinuteAroundSeconds {
    View body(BuildContext& context) const {
        (void)context.fromClock<long>([](Clock::TimePoint now) {
            return std::chrono::duration_cast<std::chrono::minutes>(now.time_since_epoch()).count();
        });
        return VStack({Text("Title"), TimelineView(Clock::TimePoint{}, 1s, [](Clock::TimePoint date) {
                           const auto seconds =
                               std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch());
                           return Text("Second " + std::to_string(seconds.count() % 60));
                       })});
    }
};

TEST(ClockRenderLookTest, AViewDrawnAsBeforeStillCountsAsChangedSinceARenderBeforeWhatItHoldsChanged) {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    const auto host = ViewHost::create(MinuteAroundSeconds{}, mainActor, clock);
    // Returns the render version from before the advance, so the caller keeps a point to ask
    // `rebuiltSince` about.
    const auto renderAfter = [&](Clock::Duration passed) {
        const std::uint64_t shown = host->renderVersion();
        clock.advance(passed);
        mainActor.runUntilIdle();
        host->tree();
        return shown;
    };
    host->tree();
    // Moves from 3,600,000 s to 3,600,001 s: "Second 0" becomes "Second 1".
    const std::uint64_t beforeSecond = renderAfter(1s);
    // The minute turns: the view around is built again, and draws "Second 1" as the render before did.
    const std::uint64_t beforeMinute = renderAfter(60s);
    EXPECT_NE(host->tree().findText("Second 1"), nullptr);

    // Against the render just before the minute tick, the rebuilt timeline draws "Second 1" as
    // before, so nothing is reported.
    const auto sinceMinute = host->rebuiltSince(beforeMinute);
    ASSERT_TRUE(sinceMinute.has_value());
    EXPECT_TRUE(sinceMinute->empty());
    // Against the render before the second tick, the timeline went from "Second 0" to "Second 1",
    // so its subtree is reported even though the last rebuild drew nothing new.
    const auto sinceSecond = host->rebuiltSince(beforeSecond);
    ASSERT_TRUE(sinceSecond.has_value());
    ASSERT_EQ(sinceSecond->size(), 1u);
    EXPECT_NE(sinceSecond->front()->findText("Second 1"), nullptr);
}

}  // namespace
}  // namespace tidewell::platform::ui
