/*
 * Checks that a view kept with keptUntilChanged or keptView is built again only when its inputs,
 * environment, room, own state, held button or read clock change. It also checks that a kept view
 * keeps its state, its appear and disappear hooks and its task across renders. A small fruit list
 * reads a FruitModel through a binding, and each row counts in a shared Builds map how often its
 * body runs and when its hooks and task fire. FruitHost owns the host; its change method edits the
 * model, bumps a published revision the host observes and runs the main actor until idle. Page
 * tests compare the HTML of kept rows with rows built anew.
 */
#include "platform/async/MainActor.h"
#include "platform/reactive/Published.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/KeptView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tidewell::platform::ui {
namespace {

using namespace std::chrono_literals;

// What the screen below shows; every field a test changes asks for a render.
struct FruitModel {
    std::string title = "Fruit";
    std::vector<std::string> rows{"apples", "pears", "plums"};
    // Shown by every row.
    std::string note;
    // keep wraps each row in keptUntilChanged; false builds every row anew on each render.
    bool keep = true;
    // tinted colours the whole list white, an environment change that no row's keep key holds.
    bool tinted = false;
    // asRow lays the rows out side by side instead of in a column.
    bool asRow = false;
    // Makes each row read the clock when it is built.
    bool showClock = false;
    // Gives each row a timeline that ticks every minute.
    bool showTimeline = false;
};

using Builds = std::map<std::string, int>;

// A row with a count and a task of its own and a held-down look, which counts how often its body is built.
struct FruitRow {
    std::string name;
    std::string note;
    // Counts keyed by row name, and by appear, disappear, start and cancelled followed by a space
    // and the name; the map is owned by the host.
    Builds* builds;
    bool showClock = false;
    bool showTimeline = false;

    View body(BuildContext& context) const {
        // Counted on every run of the body, which is how the tests tell a reused row from one
        // built again.
        ++(*builds)[name];
        // State of this row's own node, starting at 0. The button adds one to it, so after one
        // press the text reads plums 1.
        const auto count = context.state(StateKey<int>{"count"}, 0);
        std::vector<View> parts{Text(name + " " + std::to_string(*count) + note),
                                Button("Add " + name, [count] { count.set(*count + 1); })
                                    .buttonStyle(plainButtonStyle())
                                    .onAppear([builds = builds, name = name] { ++(*builds)["appear " + name]; })
                                    .onDisappear([builds = builds, name = name] { ++(*builds)["disappear " + name]; })};
        // Reads the host's clock, written modulo 1000, so the row depends on the time.
        if (showClock) parts.push_back(Text(std::to_string(context.now().time_since_epoch().count() % 1000)));
        if (showTimeline)
            parts.push_back(TimelineView(Clock::TimePoint{}, 1min, [](Clock::TimePoint date) {
                return Text(std::to_string(date.time_since_epoch().count()));
            }));
        // The task counts its start, then waits on a 24 hour timer that does not finish during a
        // test. It ends only by cancellation, which is counted and rethrown.
        return VStack(std::move(parts)).task([builds = builds, name = name]() -> boost::asio::awaitable<void> {
            ++(*builds)["start " + name];
            boost::asio::steady_timer forever(co_await boost::asio::this_coro::executor, std::chrono::hours(24));
            try {
                co_await forever.async_wait(boost::asio::use_awaitable);
            } catch (const boost::system::system_error&) {
                ++(*builds)["cancelled " + name];
                throw;
            }
        });
    }
};

struct FruitScreen {
    Binding<FruitModel> model;
    Builds* builds;

    View body() const {
        const FruitModel& shown = model.get();
        // Rows are keyed by their own name, so a row keeps its identity when rows are reordered or
        // a neighbour is replaced.
        std::vector<View> rows = ForEach(
            shown.rows, [](const std::string& name) { return name; },
            [&](const std::string& name) {
                const View row = FruitRow{name, shown.note, builds, shown.showClock, shown.showTimeline};
                // The keep key holds every row input taken from the model. title, tinted and asRow
                // are left out, so changing them alone leaves the key as it was.
                return shown.keep
                           ? row.keptUntilChanged(std::tuple(name, shown.note, shown.showClock, shown.showTimeline))
                           : row;
            });
        const View list = shown.asRow ? View(HStack(std::move(rows))) : View(VStack(std::move(rows)));
        // The tint is applied around the list, reaching the rows only through their environment.
        return VStack({Text(shown.title), shown.tinted ? list.foregroundColor(Color::white()) : list});
    }
};

// A host showing the fruit screen, and what its rows counted.
struct FruitHost {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    Binding<FruitModel> model = Binding<FruitModel>::owning(FruitModel{});
    Published<int> revision{0};
    Builds builds;
    // Built after model, revision and builds, which it captures, because members are initialised
    // in declaration order. The host observes revision, so each bump asks for a render.
    std::shared_ptr<ViewHost> host = [&] {
        auto shown = ViewHost::create(FruitScreen{model, &builds}, mainActor, clock);
        shown->observe(revision.publisher());
        return shown;
    }();

    // Changes the model and renders what follows.
    void change(const std::function<void(FruitModel&)>& edit) {
        // Edits a copy and sets it whole, so the binding gets one new value per change.
        FruitModel changed = model.get();
        edit(changed);
        model.set(std::move(changed));
        // After the bump, running the main actor until idle lets queued work finish before the
        // test looks at counts or the tree.
        revision = revision.value() + 1;
        mainActor.runUntilIdle();
    }
    const Node& button(const std::string& name) {
        // Finds the text Add followed by the name and walks out to the Button node enclosing it.
        return *host->tree().findText("Add " + name)->enclosing<kind::Button>();
    }
};

// A fixture that is itself a FruitHost, so tests use host, change and builds directly.
struct KeptViewTest : ::testing::Test, FruitHost {};

TEST_F(KeptViewTest, AKeptRowIsBuiltAgainOnlyWhenWhatItDependsOnChanged) {
    struct Case {
        std::string name;
        std::function<void(FruitHost&)> act;
        bool rowRebuilt;
        bool othersRebuilt;
    };
    // Each case says whether the pears row and the apples row were built again: pears is the row
    // the action aims at, and apples stands for the rest.
    const std::vector<Case> cases{
        {"another view's change", [](FruitHost& test) { test.change([](FruitModel& m) { m.title = "Fruit!"; }); },
         false, false},
        {"inputs set to what they were",
         [](FruitHost& test) { test.change([](FruitModel& m) { m.rows[1] = "pears"; }); }, false, false},
        {"its inputs", [](FruitHost& test) { test.change([](FruitModel& m) { m.note = " (ripe)"; }); }, true, true},
        {"its environment", [](FruitHost& test) { test.change([](FruitModel& m) { m.tinted = true; }); }, true, true},
        {"its room",
         [](FruitHost& test) {
             // The comma operator sets the room and then asks for the tree, which renders at the
             // new size.
             test.host->setRootSize({300, 200}), test.host->tree();
         },
         true, true},
        {"its own state",
         [](FruitHost& test) {
             // The press changes only the pears row's own state, so only that row is built again.
             test.host->press(test.button("pears"));
             test.host->tree();
         },
         true, false},
        {"a button held down in it",
         [](FruitHost& test) {
             // Holding the button down without releasing it also rebuilds just its row.
             test.host->pressDown(test.button("pears"));
             test.host->tree();
         },
         true, false},
        {"the clock it read",
         [](FruitHost& test) {
             // The clock is turned on and the counts are cleared first, so only the render after
             // the one second advance is counted. The title change triggers that render, and each
             // row that read the clock is built again.
             test.change([](FruitModel& m) { m.showClock = true; });
             test.builds.clear();
             test.clock.advance(1s);
             test.change([](FruitModel& m) { m.title = "Later"; });
         },
         true, true},
        // The tick builds the timeline alone.
        {"a tick of a timeline in it",
         [](FruitHost& test) {
             test.change([](FruitModel& m) { m.showTimeline = true; });
             test.builds.clear();
             // Advancing one minute ticks each row's timeline, yet the rows themselves stay built.
             test.clock.advance(1min);
             test.mainActor.runUntilIdle();
             test.host->tree();
         },
         false, false},
    };
    for (const auto& [name, act, rowRebuilt, othersRebuilt] : cases) {
        SCOPED_TRACE(name);
        // A fresh host for each case keeps counts and state from leaking between cases.
        FruitHost test;
        // First render, then let appear hooks and tasks run, then clear so only what act causes is
        // counted.
        test.host->tree();
        test.mainActor.runUntilIdle();
        test.builds.clear();
        act(test);
        EXPECT_EQ(test.builds["pears"], rowRebuilt ? 1 : 0);
        EXPECT_EQ(test.builds["apples"], othersRebuilt ? 1 : 0);
    }
}

TEST_F(KeptViewTest, AChangedRowIsBuiltAloneAndEveryRowKeepsItsStateHooksAndTask) {
    host->tree();
    mainActor.runUntilIdle();
    // Gives plums a count of 1 before the rows change.
    host->press(button("plums"));
    EXPECT_NE(host->tree().findText("plums 1"), nullptr);
    mainActor.runUntilIdle();
    builds.clear();

    // Replacing pears with figs builds only figs, which appears and starts its task. Pears
    // disappears and its task is cancelled, while apples and plums are not built at all.
    change([](FruitModel& m) { m.rows = {"apples", "figs", "plums"}; });
    EXPECT_EQ(
        builds,
        (Builds{{"figs", 1}, {"appear figs", 1}, {"start figs", 1}, {"disappear pears", 1}, {"cancelled pears", 1}}));
    EXPECT_NE(host->tree().findText("plums 1"), nullptr);
    // A kept row's button still acts on the row's own state.
    EXPECT_TRUE(host->press(button("plums")));
    EXPECT_NE(host->tree().findText("plums 2"), nullptr);
}

TEST_F(KeptViewTest, APageShowsKeptRowsAsItShowsRowsBuiltAnew) {
    // Sets the whole model to shown, renders and returns the body HTML.
    const auto page = [&](const FruitModel& shown) {
        change([&](FruitModel& m) { m = shown; });
        return HtmlPage::body(host->tree()).html;
    };
    const std::vector<std::function<void(FruitModel&)>> steps{
        [](FruitModel&) {},
        [](FruitModel& m) { m.title = "Stone fruit"; },
        [](FruitModel& m) {
            m.rows = {"plums", "apples", "cherries"};
        },
        [](FruitModel& m) { m.asRow = true; },
        [](FruitModel& m) { m.tinted = true; },
    };
    FruitModel shown;
    for (std::size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(step);
        // Steps accumulate: each edits shown in place, so later steps keep the earlier edits,
        // ending with reordered, side-by-side, tinted rows.
        steps[step](shown);
        FruitModel built = shown;
        // The same model with keep off builds every row anew, giving the reference HTML.
        built.keep = false;
        const std::string fresh = page(built);
        // Once as the kept rows are first built, then as they are kept.
        EXPECT_EQ(page(shown), fresh);
        builds.clear();
        EXPECT_EQ(page(shown), fresh);
        // plums is in every step's rows, and on the second render it is reused, not built.
        EXPECT_EQ(builds.count("plums"), 0U);
    }
}

TEST_F(KeptViewTest, APageShowsWhatATickBuiltAgainInsideAKeptRow) {
    change([](FruitModel& m) { m.showTimeline = true; });
    const std::string before = HtmlPage::body(host->tree()).html;
    clock.advance(1min);
    mainActor.runUntilIdle();
    const std::string ticked = HtmlPage::body(host->tree()).html;
    // The tick inside the kept row must reach the page.
    EXPECT_NE(ticked, before);

    // A second host, its clock advanced the same minute before any row is built and with keep off,
    // renders what the ticked kept page must equal.
    FruitHost fresh;
    fresh.clock.advance(1min);
    fresh.change([](FruitModel& m) {
        m.showTimeline = true;
        m.keep = false;
    });
    EXPECT_EQ(ticked, HtmlPage::body(fresh.host->tree()).html);
}

// A press aimed at a control a tick relabelled inside a kept row is refused, as anywhere else.
TEST(KeptViewMeaningTest, ATickThatRelabelsAControlInsideAKeptRowChangesWhatItMeans) {
    struct CountdownRow {
        View body() const {
            // The key is a constant 0, so the row's inputs never change and only its timeline can
            // alter it.
            return VStack({keptView(0, [](int) {
                return Button(TimelineView(Clock::TimePoint{}, 1min,
                                           [](Clock::TimePoint date) {
                                               return Text(std::to_string(date.time_since_epoch().count()));
                                           }),
                              [] {});
            })});
        }
    };
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    const auto host = ViewHost::create(CountdownRow{}, mainActor, clock);
    // The button's path and the render version seen before anything changes.
    const std::string id = host->tree().find<kind::Button>()->path;
    const auto seen = host->renderVersion();
    host->setLocale("en_GB");  // a render in which the row is kept
    // Rendering the kept row again leaves the button's meaning unchanged.
    EXPECT_FALSE(host->hasChangedMeaning(id, seen));
    clock.advance(1min);
    mainActor.runUntilIdle();
    // Once the tick relabels the button, the host reports its meaning as changed since the version
    // seen earlier.
    EXPECT_TRUE(host->hasChangedMeaning(id, seen));
}

}  // namespace
}  // namespace tidewell::platform::ui
