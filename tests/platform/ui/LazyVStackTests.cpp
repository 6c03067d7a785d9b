/*
 * Checks how a lazy vertical list decides which rows to build and how it is used. A test of
 * lazyRowsShown walks a table of counts, viewports and focused rows to the rows expected. The
 * LazyVStackTest fixture hosts a thousand-row LongList and records each row build in a map. The
 * other tests feed viewports through showListViewport, let the main actor finish the render, and
 * check the rows in the tree, the state each row keeps, and the list markup HtmlPage writes.
 */
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/LazyVStack.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tidewell::platform::ui {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t rowCount = 1000;
constexpr double rowHeight = 50;

// One list row with its own "presses" state; the Button title shows the count, so a test can tell
// whether the state survived a rebuild.
struct CountedRow {
    std::size_t index;

    View body(BuildContext& context) const {
        const auto presses = context.state(StateKey<int>{"presses"}, 0);
        return HStack({Text("Row " + std::to_string(index)),
                       Button("Press " + std::to_string(index) + " (" + std::to_string(*presses) + ")",
                              [presses] { presses.set(*presses + 1); })});
    }
};

// Rows "Row 0" ... with a press count each, which counts how often each is built.
struct LongList {
    // Counts builds per row index; its size is the number of distinct rows ever built, not the
    // number built now.
    std::map<std::size_t, int>* builds;

    View body() const {
        return ScrollView(VStack({Text("Header"), LazyVStack(
                                                      rowCount,
                                                      [builds = builds](std::size_t index) {
                                                          // Every call to the row builder lands here, so this
                                                          // map records each build the list makes.
                                                          ++(*builds)[index];
                                                          // The id ties each row's identity, and so its state,
                                                          // to its index rather than to its place among the
                                                          // rows built.
                                                          return View(CountedRow{index}).id(std::to_string(index));
                                                      },
                                                      rowHeight, HorizontalAlignment::leading, 10)}));
    }
};

struct LazyVStackTest : ::testing::Test {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    std::map<std::size_t, int> builds;
    // Created last, after builds exists, because LongList holds a pointer to that map.
    std::shared_ptr<ViewHost> host = ViewHost::create(LongList{&builds}, mainActor, clock);

    const Node& list() { return *host->tree().find<kind::LazyVStack>(); }
    std::vector<std::size_t> builtRows() { return list().as<kind::LazyVStack>()->rows; }
    bool shows(std::size_t row) { return host->tree().findText("Row " + std::to_string(row)) != nullptr; }
    // What a page scrolled to `row`, showing `rows` of them, would report.
    bool scrollTo(std::size_t row, double rows = 12, std::optional<std::size_t> focused = std::nullopt) {
        const std::string path = list().path;
        // The viewport is in points: top = row * 50, so scrollTo(500) reports top 25000 and, with
        // the default 12 rows, height 600.
        return host->showListViewport(path, {.top = static_cast<double>(row) * rowHeight,
                                             .height = rows * rowHeight,
                                             .rowHeight = rowHeight,
                                             .focusedRow = focused});
    }
};

TEST(LazyRowsShown, BuildsTheRowsInViewAScreenfulEitherSideAndTheFocusedRow) {
    // Builds the half-open row list [first, end), so range(490, 520) is rows 490 through 519.
    const auto range = [](std::size_t first, std::size_t end) {
        std::vector<std::size_t> rows;
        for (std::size_t row = first; row < end; ++row) rows.push_back(row);
        return rows;
    };
    // Adds a focused row at the front or back of a window, where it falls in row order outside it.
    const auto with = [](std::vector<std::size_t> rows, std::size_t row, bool before) {
        rows.insert(before ? rows.begin() : rows.end(), row);
        return rows;
    };
    struct Case {
        std::string name;
        std::size_t count;
        ListViewport viewport;
        std::vector<std::size_t> rows;
    };
    const auto at = [](double top, std::optional<std::size_t> focused = std::nullopt) {
        return ListViewport{.top = top, .height = 100, .rowHeight = 10, .focusedRow = focused};
    };
    // Rows 10 apart in a view 100 high: a screenful is ten rows.
    const std::vector<Case> cases{
        {"at the top", 1000, at(0), range(0, 20)},
        {"fewer rows than a window", 5, at(0), range(0, 5)},
        {"none", 0, at(0), {}},
        {"scrolled to row 500", 1000, at(5000), range(490, 520)},
        {"scrolled to row 501", 1000, at(5010), range(490, 530)},
        {"a little further, within the same screenfuls", 1000, at(5080), range(490, 530)},
        {"at the end", 1000, at(9900), range(980, 1000)},
        {"past the end, after the list shrank", 100, at(9900), range(90, 100)},
        {"a view not yet measured stands for a tall window", 1000, {}, range(0, 200)},
        {"the focused row above", 1000, at(5000, 3), with(range(490, 520), 3, true)},
        {"the focused row below", 1000, at(0, 900), with(range(0, 20), 900, false)},
        {"the focused row in the window", 1000, at(0, 5), range(0, 20)},
        {"a focused row past the end", 10, at(0, 10), range(0, 10)},
    };
    for (const auto& [name, count, viewport, rows] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lazyRowsShown(count, viewport, 10), rows);
    }
}

TEST_F(LazyVStackTest, AThousandRowsBuildAboutAWindowAndScrollingBuildsTheRowsThere) {
    const auto* lazy = list().as<kind::LazyVStack>();
    EXPECT_EQ(lazy->count, rowCount);
    // A viewport of 12 rows with a screenful either side is about 36 rows, so 60 leaves room for
    // whatever the list builds beyond that.
    EXPECT_LT(builtRows().size(), 60U);
    EXPECT_TRUE(shows(0));
    EXPECT_FALSE(shows(500));
    // Checks every row built so far, not only the rows in the tree now.
    EXPECT_LT(builds.size(), 60U);

    EXPECT_TRUE(scrollTo(500));
    mainActor.runUntilIdle();
    EXPECT_TRUE(shows(500));
    EXPECT_TRUE(shows(511));
    // Row 0 is far out of reach after the scroll, so the list has dropped it.
    EXPECT_FALSE(shows(0));
    EXPECT_LT(builtRows().size(), 60U);

    // A step within the rows in reach builds nothing.
    const std::uint64_t version = host->renderVersion();
    EXPECT_TRUE(scrollTo(501));
    mainActor.runUntilIdle();
    // Asking for the tree forces any pending render, so an unchanged version means nothing was
    // rebuilt.
    host->tree();
    EXPECT_EQ(host->renderVersion(), version);

    // A height measured otherwise than the estimate lays the list out anew.
    EXPECT_TRUE(host->showListViewport(list().path,
                                       {.top = 500 * rowHeight, .height = 600, .rowHeight = 80, .focusedRow = {}}));
    mainActor.runUntilIdle();
    // The list keeps the row height the page measured (80) in place of the estimate of 50.
    EXPECT_EQ(list().as<kind::LazyVStack>()->rowHeight, 80);

    // Only a LazyVStack node takes a viewport: the path of a Text and a path that matches no node
    // both return false.
    EXPECT_FALSE(host->showListViewport(host->tree().findText("Header")->path, {}));
    EXPECT_FALSE(host->showListViewport("nowhere", {}));
}

TEST_F(LazyVStackTest, AFocusedRowStaysBuiltWithItsStateAsTheListScrollsAway) {
    // Raises row 3's press count to 1 so that the test can tell whether its state survives later.
    host->press(*host->tree().findText("Press 3 (0)")->enclosing<kind::Button>());
    ASSERT_NE(host->tree().findText("Press 3 (1)"), nullptr);

    // Scrolls to row 800 with row 3 focused; rows 800..811 come into view and row 3 is kept
    // although it is far outside the window.
    scrollTo(800, 12, 3);
    mainActor.runUntilIdle();
    EXPECT_TRUE(shows(800));
    EXPECT_TRUE(shows(3));
    // Row 4 is dropped, so only the focused row is kept and not the rows around it.
    EXPECT_FALSE(shows(4));
    const Node* focused = host->tree().findText("Press 3 (1)");
    ASSERT_NE(focused, nullptr);
    // The kept row still takes presses and its state goes on counting from 1 to 2.
    EXPECT_TRUE(host->press(*focused->enclosing<kind::Button>()));
    EXPECT_NE(host->tree().findText("Press 3 (2)"), nullptr);

    // Unfocused and out of reach, it goes with its state.
    scrollTo(800);
    mainActor.runUntilIdle();
    EXPECT_FALSE(shows(3));
    scrollTo(0);
    mainActor.runUntilIdle();
    // Once it has been dropped, row 3 is built again with a fresh state, so its count is back at
    // 0.
    EXPECT_NE(host->tree().findText("Press 3 (0)"), nullptr);
}

TEST_F(LazyVStackTest, ThePageHoldsTheBuiltRowsAsItemsOfTheWholeListWithRoomForTheOthers) {
    scrollTo(500);
    mainActor.runUntilIdle();
    const std::vector<std::size_t> rows = builtRows();
    ASSERT_FALSE(rows.empty());
    const std::string html = HtmlPage::body(host->tree()).html;

    EXPECT_NE(html.find(R"(role="list")"), std::string::npos);
    // aria-posinset counts from 1, so row 500 is item 501 of a set of 1000.
    EXPECT_NE(html.find(R"(role="listitem" aria-setsize="1000" aria-posinset="501")"), std::string::npos) << html;
    // Row 0 is out of reach after the scroll, so no item carries position 1.
    EXPECT_EQ(html.find(R"(aria-posinset="1")"), std::string::npos);
    // The rows above stand as their heights less the spacing their room takes after it.
    const double above = static_cast<double>(rows.front()) * rowHeight - 10;
    // The rows after the last one built take the room below; the - 1 leaves out the last built row
    // itself.
    const double below = static_cast<double>(rowCount - rows.back() - 1) * rowHeight - 10;
    for (const double room : {above, below})
        EXPECT_NE(html.find(R"(<div aria-hidden="true" style="height:)" + cssNumber(room) + "px"), std::string::npos)
            << room;
}

}  // namespace
}  // namespace tidewell::platform::ui
