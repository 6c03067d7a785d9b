/*
 * Drives the routine editor through a test host. Each test fills an in-memory backend with a
 * filter catalogue, one routine and its "Work" blocklist, opens the screen in edit mode, then
 * types, presses and flips the activation toggle while reading back the rendered tree. The
 * fixture's helpers turn that tree into plain strings: the listed sites, the banner, a group's
 * filter rows and the number over a label. They also turn the backend's recorded writes into
 * one-line summaries, so cases compare as tables. Held mutations and connection reports let a test
 * look at the screen in the middle of a save.
 */
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/ui/Text.h"
#include "routines/RoutineDetailScreen.h"

#include "account/DeploymentConnection.h"
#include "routines/support/InMemoryWebsiteBlockingBackend.h"
#include "routines/support/RoutineEditorHost.h"
#include "routines/support/RoutineViewTest.h"
#include "support/AsyncTesting.h"
#include "support/TemporaryFolder.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;
namespace ui = platform::ui;
namespace kind = platform::ui::kind;
using Write = InMemoryWebsiteBlockingBackend::Write;

// Blocklist "b1" with two own sites and its own copy of "f-social". That copy carries three sites
// and the name "Social (embedded)", unlike the catalogue's two-site "Social", so a test can tell
// which copy the screen lists.
WebsiteBlocklist work() {
    return {.id = "b1",
            .name = "Work",
            .urls = {"news.example", "video.example"},
            .selectedFilters = {"f-social"},
            .filters = {{.id = "f-social",
                         .name = "Social (embedded)",
                         .urls = {"a.example", "b.example", "c.example"},
                         .category = "group"}}};
}

// One filter for each grouping case: two in "group", with "shopping" in lower case to test
// case-insensitive sorting; one in "common"; "f-odd" in "Group" with a capital letter; and
// "f-misc" with no category at all.
std::vector<WebsiteFilter> catalogue() {
    return {{.id = "f-social", .name = "Social", .urls = {"a.example", "b.example"}, .category = "group"},
            {.id = "f-shop", .name = "shopping", .urls = {"shop.example"}, .category = "group"},
            {.id = "f-news", .name = "News", .urls = {"n.example"}, .category = "common"},
            {.id = "f-odd", .name = "Odd", .urls = {}, .category = "Group"},
            {.id = "f-misc", .name = "Misc", .urls = {"m.example"}}};
}

// An app known only by identifier and display name; path and bookmark are empty and the added time
// is a default Instant.
MacBlockedApp app(std::string id, std::string name) {
    return {.bundleIdentifier = std::move(id),
            .displayName = std::move(name),
            .appPath = std::nullopt,
            .bookmarkData = std::nullopt,
            .addedAt = platform::Instant{}};
}

// An activated routine "r1" on Mondays over the given hours, tied to blocklist "b1" and carrying
// work() inline; summary rebuilds it with 18 and 22 to judge sent drafts.
ScheduledWebsiteBlockingSession routineFrom(int startHour, int endHour) {
    return {.id = "r1",
            .name = "Evenings",
            .activated = true,
            .startTimeHour = startHour,
            .endTimeHour = endHour,
            .repeatOn = {WebsiteBlockingWeekday::monday},
            .blocklistIds = {"b1"},
            .blocklists = {work()}};
}

class RoutineEditorTest : public RoutineStoreViewTest {
protected:
    // Starts the store and answers its first queries, so every test opens on a loaded snapshot of
    // one routine from 18 to 22.
    RoutineEditorTest() {
        store->start(token, true);
        deliver(catalogue(), {routineFrom(18, 22)});
    }

    // Answers only the newest query of each of the four kinds and always sends UTC settings with
    // onboarding done. Running the main actor until idle lets the store publish the new snapshot
    // before the caller reads it.
    void deliver(std::vector<WebsiteFilter> filters, std::vector<ScheduledWebsiteBlockingSession> routines,
                 std::vector<WebsiteBlocklist> blocklists = {work()}) {
        backend->blocklistQueries.back()->deliver(std::move(blocklists));
        backend->filterQueries.back()->deliver(std::move(filters));
        backend->routineQueries.back()->deliver(std::move(routines));
        backend->settingsQueries.back()->deliver(
            WebsiteBlockingUserSettings{.timezone = "UTC", .hasCompletedOnboarding = true});
        mainActor.runUntilIdle();
    }

    // Builds routines from the store's current snapshot and returns the one with this id; throws
    // logic_error when it is missing, so a test fails at once instead of opening an empty routine.
    MacRoutine row(const std::string& id = "r1") {
        for (auto& routine : macRoutines(*store->snapshot, std::nullopt))
            if (routine.id == id) return routine;
        throw std::logic_error("no routine " + id);
    }

    // Opens the screen in edit mode with an empty snapshot field; the select-apps and back
    // callbacks only count into appSelections and backs, which tests compare against 0 or 1.
    void open(MacRoutine routine) {
        show(RoutineEditorHost{RoutineDetailScreen{.mode = RoutineDetailMode::edit(std::move(routine)),
                                                   .token = token,
                                                   .snapshot = {},
                                                   .blockingDataStore = store,
                                                   .appBlockingSelectionStore = selections,
                                                   .onSelectApps = [this] { ++appSelections; },
                                                   .onBack = [this] { ++backs; },
                                                   .mainActor = mainActor},
                               connection});
    }
    // The live queries' connection: up, or being made again.
    void connectionIs(bool up) {
        // Settling after the report lets the screen redraw with or without the waiting message
        // before the test reads it.
        connection->report(1, up);
        settle();
    }

    // Handed to the host in open, so reports made through connectionIs reach the screen under
    // test.
    std::shared_ptr<DeploymentConnection> connection = std::make_shared<DeploymentConnection>();
    void open() { open(row()); }

    // First text field in the tree, dereferenced without a check, so it assumes the screen shows
    // one.
    const Node& field() { return *tree().find<kind::TextField>(); }
    void type(std::string text) {
        host->type(field(), std::move(text));
        settle();
    }
    // Types, then submits as if Return were pressed; the cases show an accepted domain clears the
    // field and a refused one leaves the typed text in place.
    void enter(std::string text) {
        type(std::move(text));
        host->submit(field());
        settle();
    }
    std::string fieldText() { return field().as<kind::TextField>()->text.get(); }
    const Node* toggle() { return tree().find<kind::Toggle>(); }
    // Fails the current test when the host refuses to flip, e.g. while a save is running.
    void flipToggle() {
        ASSERT_TRUE(host->toggle(*toggle()));
        settle();
    }

    // The custom sites as listed, by their remove buttons.
    std::vector<std::string> sites() {
        std::vector<std::string> listed;
        for (const Node* node : tree().findAll([](const Node& node) {
                 const auto* help = node.modifier<ui::Help>();
                 return help && help->text.starts_with("Remove ");
             }))
            listed.push_back(node->modifier<ui::Help>()->text.substr(7));
        return listed;
    }
    // The banner's title and message, or nothing.
    std::string banner() {
        // Looks for the success title first and the failure title second; an empty string means no
        // banner is shown.
        for (const char* title : {"Updated", "Not updated"}) {
            const Node* titleNode = tree().findText(title);
            if (!titleNode) continue;
            const auto lines = titleNode->parent->findAll([](const Node& node) { return node.is<kind::Text>(); });
            // The title's parent holds the title text first and the message second; with no second
            // line only the title is returned, otherwise e.g. "Not updated: Enter a valid domain
            // like example.com.".
            return lines.size() > 1 ? std::string(title) + ": " + lines[1]->as<kind::Text>()->text : title;
        }
        return "";
    }
    // The filters listed in a group, each as name, site count and whether it is chosen.
    std::vector<std::string> group(std::string_view label) {
        // A group is matched by the text in its first child, its header; an absent group yields
        // "<no group>" so it differs from a closed group, which yields an empty list.
        const Node* disclosure = tree().find([&](const Node& node) {
            return node.is<kind::DisclosureGroup>() && node.children.front().findText(label);
        });
        if (!disclosure) return {"<no group>"};
        std::vector<std::string> rows;
        for (const Node* button : disclosure->findAll([](const Node& node) { return node.is<kind::Button>(); })) {
            const auto lines = button->findAll([](const Node& node) { return node.is<kind::Text>(); });
            // A row counts as chosen when its button holds the filled checkmark image.
            const bool chosen = button->find([](const Node& node) {
                return node.is<kind::Image>() && node.as<kind::Image>()->systemName == "checkmark.circle.fill";
            });
            // Joins the first two text lines, e.g. "News" and "1 sites" give "News (1 sites)",
            // with " *" added when chosen.
            rows.push_back(lines[0]->as<kind::Text>()->text + " (" + lines[1]->as<kind::Text>()->text + ")" +
                           (chosen ? " *" : ""));
        }
        // A group with no filter buttons reports its placeholder text as its single row.
        if (rows.empty() && disclosure->findText("No filters available.")) rows.push_back("No filters available.");
        return rows;
    }
    std::string countOver(std::string_view label) {
        // The label under a number, not a card's title of the same words.
        const Node* labelNode = tree().find([&](const Node& node) {
            return node.is<kind::Text>() && node.as<kind::Text>()->text == label && node.parent->children.size() == 2 &&
                   &node.parent->children.back() == &node;
        });
        // The number is the first child of the label's parent, e.g. "Web tokens" reads "5" on the
        // freshly opened routine.
        return labelNode->parent->children.front().as<kind::Text>()->text;
    }

    // A write as a line: name, id and what it carries.
    static std::string summary(const Write& write) {
        std::string line = write.name + " " + write.id;
        if (write.blocklistName) line += " " + *write.blocklistName;
        // Only blocklist updates list their URLs and selected filters, each followed by ";", e.g.
        // "[news.example;video.example;] [f-social;]".
        if (write.name == "blocked_lists:updateBlocklist") {
            line += " [";
            for (const auto& url : write.strings) line += url + ";";
            line += "] [";
            for (const auto& filter : write.selectedFilters) line += filter + ";";
            line += "]";
        }
        if (write.draft) {
            // Copies the sent activated flag into a draft of the original routine, so "rest as
            // sent" means the draft differs from the opened routine in activation at most.
            MacRoutineDraft expected = MacRoutineDraft::fromSession(routineFrom(18, 22));
            expected.activated = write.draft->activated;
            line += std::string(" activated=") + (write.draft->activated ? "on" : "off") +
                    (*write.draft == expected ? " rest as sent" : " rest changed");
        }
        return line;
    }
    // One summary per recorded write, in the order the backend recorded them.
    std::vector<std::string> writes() {
        std::vector<std::string> lines;
        for (const auto& write : backend->writes) lines.push_back(summary(write));
        return lines;
    }

    TemporaryFolder folder;
    // The selection store keeps its JSON file in the temporary folder, starts from the clock's
    // epoch and logs into memory, so tests leave no files or output behind.
    std::shared_ptr<MacAppBlockingSelectionStore> selections = std::make_shared<MacAppBlockingSelectionStore>(
        folder / "MacAppBlockingSelections.json", std::chrono::system_clock::time_point(),
        platform::Logger("tests", "MacAppBlocking", std::make_shared<platform::MemoryLogSink>()));
    // Incremented by the screen's callbacks; tests reset backs when they reopen the screen several
    // times.
    int appSelections = 0;
    int backs = 0;
};

TEST_F(RoutineEditorTest, TypedDomainsAreAddedBareOrRefusedWithAReason) {
    open();
    const struct {
        std::string typed;
        std::vector<std::string> sites;
        std::string banner;
        std::string fieldAfter;
    } cases[] = {
        {"  HTTPS://www.Games.Example/play?x=1#top ", {"news.example", "video.example", "games.example"}, "", ""},
        {"chess", {"news.example", "video.example", "games.example", "chess.com"}, "", ""},
        {"news.example",
         {"news.example", "video.example", "games.example", "chess.com"},
         "Not updated: That domain is already in this routine.",
         "news.example"},
        {"two words.com",
         {"news.example", "video.example", "games.example", "chess.com"},
         "Not updated: Enter a valid domain like example.com.",
         "two words.com"},
        {"-dash.example",
         {"news.example", "video.example", "games.example", "chess.com"},
         "Not updated: Enter a valid domain like example.com.",
         "-dash.example"},
        {"",
         {"news.example", "video.example", "games.example", "chess.com"},
         "Not updated: Enter a valid domain like example.com.",
         ""},
    };
    // The cases share one open screen, so each row's expected list still holds the sites added by
    // the rows before it.
    for (const auto& testCase : cases) {
        enter(testCase.typed);
        EXPECT_EQ(sites(), testCase.sites) << '"' << testCase.typed << '"';
        EXPECT_EQ(banner(), testCase.banner) << '"' << testCase.typed << '"';
        EXPECT_EQ(fieldText(), testCase.fieldAfter) << '"' << testCase.typed << '"';
    }

    // The "Add site" button takes the same path as Return, and a success removes the banner the
    // last refusal left.
    type("reddit.com");
    ASSERT_TRUE(press("Add site"));
    EXPECT_EQ(sites().back(), "reddit.com");
    EXPECT_EQ(banner(), "") << "an added site clears the failure";
    EXPECT_TRUE(backend->writes.empty()) << "nothing is sent before Save";
}

// The blocklist holds "news.example" twice; one remove press drops both copies, and the empty list
// shows its placeholder.
TEST_F(RoutineEditorTest, RemovingSitesDropsEveryCopyUntilNoneIsLeft) {
    deliver(catalogue(), {routineFrom(18, 22)},
            {{.id = "b1", .name = "Work", .urls = {"news.example", "video.example", "news.example"}}});
    open(row());
    ASSERT_TRUE(press("Remove news.example"));
    EXPECT_EQ(sites(), std::vector<std::string>{"video.example"});
    ASSERT_TRUE(press("Remove video.example"));
    EXPECT_TRUE(sites().empty());
    EXPECT_TRUE(shows("No custom sites added."));
}

// Category strings are matched exactly: "group" goes under Categories, "common" under Common
// websites, and both "Group" and a missing category go under Other. Categories sort "shopping"
// before "Social" because case is ignored. "f-social" shows the blocklist's three-site copy,
// chosen because the blocklist selects it.
TEST_F(RoutineEditorTest, FiltersComeFromTheCatalogueAndTheFirstBlocklistGroupedByExactCategory) {
    open();
    EXPECT_EQ(group("Categories"), (std::vector<std::string>{"shopping (1 sites)", "Social (embedded) (3 sites) *"}))
        << "sorted by name ignoring case; the blocklist's own copy wins";
    EXPECT_EQ(group("Common websites"), std::vector<std::string>{"News (1 sites)"});
    EXPECT_EQ(group("Other"), std::vector<std::string>{}) << "closed at first";
    // Other starts closed, so its disclosure group has to be opened before its rows appear.
    ASSERT_TRUE(host->toggle(*tree().findText("Other")->enclosing<kind::DisclosureGroup>()));
    settle();
    EXPECT_EQ(group("Other"), (std::vector<std::string>{"Misc (1 sites)", "Odd (0 sites)"}));

    // Pressing a filter row flips its choice: News becomes chosen and the embedded Social is no
    // longer chosen.
    ASSERT_TRUE(press("News"));
    ASSERT_TRUE(press("Social (embedded)"));
    EXPECT_EQ(group("Common websites"), std::vector<std::string>{"News (1 sites) *"});
    EXPECT_EQ(group("Categories")[1], "Social (embedded) (3 sites)");

    // With only News left in the catalogue, Categories still lists the blocklist's own Social, and
    // Other vanishes because nothing falls into it.
    deliver({{.id = "f-news", .name = "News", .urls = {"n.example"}, .category = "common"}}, {routineFrom(18, 22)});
    EXPECT_EQ(group("Categories"), std::vector<std::string>{"Social (embedded) (3 sites)"});
    EXPECT_EQ(group("Other"), std::vector<std::string>{"<no group>"}) << "no other filter, no group";
    // With no catalogue and a blocklist with no filters, the Common websites group stays and shows
    // its placeholder.
    deliver({}, {routineFrom(18, 22)}, {{.id = "b1", .name = "Work", .urls = {"news.example"}}});
    EXPECT_EQ(group("Common websites"), std::vector<std::string>{"No filters available."});
}

// Categories and Web tokens describe the routine as opened. Web tokens counts 2 own sites plus the
// 3 of the embedded filter, giving 5. Adding a site and dropping Social leaves both numbers
// unchanged. Apps follows the selection store: a second app added after opening raises it to 2
// once settled.
TEST_F(RoutineEditorTest, CountsDescribeTheRoutineAsOpenedAndSelectAppsNeedsABlocklist) {
    ASSERT_TRUE(selections->add(app("org.example.Game", "Game"), "b1"));
    open();
    EXPECT_EQ(countOver("Apps"), "1");
    EXPECT_EQ(countOver("Categories"), "1");
    EXPECT_EQ(countOver("Web tokens"), "5") << "two own sites and three of the embedded filter";
    enter("games.example");
    ASSERT_TRUE(press("Social (embedded)"));
    EXPECT_EQ(countOver("Categories"), "1");
    EXPECT_EQ(countOver("Web tokens"), "5");
    ASSERT_TRUE(selections->add(app("org.example.Chat", "Chat"), "b1"));
    settle();
    EXPECT_EQ(countOver("Apps"), "2");
    ASSERT_TRUE(press("Select apps"));
    EXPECT_EQ(appSelections, 1);
}

// Each case records the writes sent on Save, the banner, whether the screen closes, and checks the
// edits and an enabled Save button afterwards. An unchanged routine writes nothing yet still
// closes with success. Filter ids go out sorted, so "f-news" precedes "f-social". Toggling off and
// on again writes nothing.
TEST_F(RoutineEditorTest, SaveSendsWhatChangedAndClosesOrShowsWhyNot) {
    const auto failure = [](const char* text) { return std::make_exception_ptr(std::runtime_error(text)); };
    const struct {
        std::string name;
        std::function<void()> edit;
        std::vector<std::string> writes;
        std::string banner;
        bool closes;
    } cases[] = {
        {"no change", [] {}, {}, "Updated: Routine updated", true},
        {"sites only",
         [&] { enter("games.example"); },
         {"blocked_lists:updateBlocklist b1 Work [news.example;video.example;games.example;] [f-social;]"},
         "Updated: Routine updated",
         true},
        {"filters sorted",
         [&] { ASSERT_TRUE(press("News")); },
         {"blocked_lists:updateBlocklist b1 Work [news.example;video.example;] [f-news;f-social;]"},
         "Updated: Routine updated",
         true},
        {"activation only",
         [&] { flipToggle(); },
         {"scheduled_sessions:updateScheduledSession r1 activated=off rest as sent"},
         "Updated: Routine updated",
         true},
        {"off and on again",
         [&] {
             flipToggle();
             flipToggle();
         },
         {},
         "Updated: Routine updated",
         true},
        {"sites saved, routine fails",
         [&] {
             enter("games.example");
             flipToggle();
             // The blocklist write succeeds first, so the failing routine write shows its own
             // message on a second banner line, and the screen stays open.
             backend->mutations.failNext("scheduled_sessions:updateScheduledSession", failure("server said no"));
         },
         {"blocked_lists:updateBlocklist b1 Work [news.example;video.example;games.example;] [f-social;]",
          "scheduled_sessions:updateScheduledSession r1 activated=off rest as sent"},
         "Not updated: Tidewell could not save this routine.\nserver said no",
         false},
        {"the store's own refusal",
         [&] {
             ASSERT_TRUE(press("Remove news.example"));
             ASSERT_TRUE(press("Remove video.example"));
             ASSERT_TRUE(press("Social (embedded)"));
         },
         {},
         "Not updated: Add at least one custom site or category.",
         false},
    };
    for (const auto& testCase : cases) {
        // The backend and fixture outlive each case, so recorded writes and the back count are
        // cleared before the screen is reopened.
        backend->writes.clear();
        backs = 0;
        open();
        testCase.edit();
        const std::vector<std::string> sitesBefore = sites();
        ASSERT_TRUE(press("Save")) << testCase.name;
        EXPECT_EQ(writes(), testCase.writes) << testCase.name;
        EXPECT_EQ(banner(), testCase.banner) << testCase.name;
        EXPECT_EQ(backs, testCase.closes ? 1 : 0) << testCase.name;
        EXPECT_EQ(sites(), sitesBefore) << testCase.name << ": the edits stay";
        EXPECT_TRUE(isEnabled(button("Save"))) << testCase.name;
    }
}

// A held distraction-set save keeps the store busy. Editor saves made meanwhile are refused
// without a message, and the banner names the part that failed: the blocklist when sites changed,
// the routine when only activation changed.
TEST_F(RoutineEditorTest, WhenTheStoreRefusesWithoutAReasonTheEditorSaysWhichPartFailed) {
    backend->mutations.hold();
    // Started on the main actor and kept pending by hold() until release() lets its write through.
    auto busy = start(mainActor.context(), store->saveDistractionSet(token, work(), {"x.example"}, {}));
    mainActor.runUntilIdle();
    open();
    enter("games.example");
    ASSERT_TRUE(press("Save"));
    EXPECT_EQ(banner(), "Not updated: Tidewell could not save this distraction set.");

    ASSERT_TRUE(press("Remove games.example"));
    flipToggle();
    ASSERT_TRUE(press("Save"));
    EXPECT_EQ(banner(), "Not updated: Tidewell could not update this routine.");
    EXPECT_EQ(backs, 0);
    backend->mutations.release();
    mainActor.runUntilIdle();
    // The save that kept the store busy went through once let go.
    ASSERT_TRUE(busy.done());
    EXPECT_TRUE(busy.result());
}

// While a write is held, the Save button reads "Saving..." and refuses presses, Cancel refuses,
// and the toggle is disabled; exactly one write has gone out.
TEST_F(RoutineEditorTest, WhileSavingSaveCancelAndTheToggleRefuse) {
    backend->mutations.hold();
    open();
    enter("games.example");
    ASSERT_TRUE(press("Save"));
    EXPECT_TRUE(shows("Saving..."));
    EXPECT_FALSE(press("Saving..."));
    EXPECT_FALSE(press("Cancel"));
    EXPECT_FALSE(isEnabled(toggle()));
    EXPECT_FALSE(host->toggle(*toggle()));
    EXPECT_EQ(backend->writes.size(), 1u);
    EXPECT_EQ(backs, 0);

    // Once the write lands, the screen closes through onBack and the button reads "Save" again.
    backend->mutations.release();
    settle();
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(shows("Save"));
    EXPECT_EQ(banner(), "Updated: Routine updated");
}

// The waiting message and an enabled Cancel appear only after the connection is reported down, not
// merely because a write is held.
TEST_F(RoutineEditorTest, ASaveWaitingForTheConnectionSaysSoAndTheEditorMayBeLeftMeanwhile) {
    const std::string waits =
        "Tidewell cannot reach its server. Your changes are saved once it is back while Tidewell runs, also after "
        "Cancel.";
    backend->mutations.hold();
    open();
    enter("games.example");
    ASSERT_TRUE(press("Save"));
    EXPECT_FALSE(shows(waits));
    EXPECT_FALSE(isEnabled(button("Cancel")));

    connectionIs(false);
    EXPECT_TRUE(shows("Saving..."));
    EXPECT_TRUE(shows(waits));
    EXPECT_FALSE(isEnabled(button("Saving...")));
    // Cancel closes the screen while the save is still waiting.
    ASSERT_TRUE(press("Cancel"));
    EXPECT_EQ(backs, 1);

    // The save goes on and lands once the connection is back, closing nothing more.
    connectionIs(true);
    EXPECT_FALSE(shows(waits));
    backend->mutations.release();
    settle();
    EXPECT_EQ(backend->writes.size(), 1u);
    EXPECT_EQ(backs, 1);
}

// A routine with no backing sets and no blocklist ids cannot select apps, and a site edit is
// refused without any write while the typed site stays listed. Removing it again leaves nothing to
// send, so Save succeeds and closes.
TEST_F(RoutineEditorTest, EditsToARoutineWithoutABlocklistAreRefusedAndKept) {
    MacRoutine loose = row();
    loose.backingSets.clear();
    loose.scheduledSession->blocklistIds.clear();
    loose.scheduledSession->blocklists.clear();
    open(loose);
    EXPECT_FALSE(press("Select apps"));
    enter("games.example");
    ASSERT_TRUE(press("Save"));
    EXPECT_EQ(banner(), "Not updated: No blocklist is attached to this routine.");
    EXPECT_EQ(sites(), std::vector<std::string>{"games.example"});
    EXPECT_TRUE(backend->writes.empty());
    EXPECT_EQ(backs, 0);

    ASSERT_TRUE(press("Remove games.example"));
    ASSERT_TRUE(press("Save"));
    EXPECT_EQ(banner(), "Updated: Routine updated") << "nothing left to lose";
    EXPECT_EQ(backs, 1);
}

// A routine running 9 to 17 is judged running at the fake clock's start, so the toggle is locked
// and the notice is shown.
TEST_F(RoutineEditorTest, TheToggleIsLockedWhileTheRoutineRunsJudgedAtEachRender) {
    deliver(catalogue(), {routineFrom(9, 17)});
    open();
    EXPECT_TRUE(shows("This routine is running right now. It can't be disabled until the current block ends."));
    EXPECT_FALSE(isEnabled(toggle()));
    EXPECT_TRUE(shows("On"));
    EXPECT_TRUE(shows("When enabled, this routine can start automatically on schedule."));

    // Advancing 7h+1s passes the block's end, yet the lock only lifts at the next render; typing
    // one character redraws the screen.
    clock.advance(7h + 1s);
    settle();
    EXPECT_FALSE(isEnabled(toggle())) << "no timer of its own redraws it";
    type("g");
    EXPECT_TRUE(isEnabled(toggle()));
    EXPECT_FALSE(shows("This routine is running right now. It can't be disabled until the current block ends."));
    flipToggle();
    EXPECT_TRUE(shows("Off"));
}

// Only the title differs from the usual routine, and it alone selects the around-the-clock text.
TEST_F(RoutineEditorTest, ThePermanentRoutineSaysItRunsAroundTheClock) {
    MacRoutine permanent = row();
    permanent.title = "Permanent Routine";
    open(permanent);
    EXPECT_TRUE(shows("When enabled, blocking runs around the clock."));
}

// A fresh snapshot of the same routine with other blocklist contents leaves the local edits in
// place: the typed site stays and the toggle stays Off.
TEST_F(RoutineEditorTest, EditsSurviveNewSnapshotsOfTheSameRoutine) {
    open();
    enter("games.example");
    flipToggle();
    deliver(catalogue(), {routineFrom(18, 22)},
            {{.id = "b1", .name = "Work", .urls = {"elsewhere.example"}, .selectedFilters = {}}});
    EXPECT_EQ(sites(), (std::vector<std::string>{"news.example", "video.example", "games.example"}));
    EXPECT_TRUE(shows("Off"));
}

TEST_F(RoutineEditorTest, TheBannerEntersFromTheBottomWithAFade) {
    open();
    enter("");
    // Submitting an empty field raises the refusal banner. The loop walks up from its title to the
    // nearest ancestor carrying a transition.
    const Node* banner = tree().findText("Not updated")->parent;
    while (banner && !banner->modifier<ui::TransitionModifier>()) banner = banner->parent;
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->modifier<ui::TransitionModifier>()->transition,
              ui::Transition::move(ui::Edge::bottom).combined(ui::Transition::opacity()));
}

}  // namespace
}  // namespace tidewell::testing
