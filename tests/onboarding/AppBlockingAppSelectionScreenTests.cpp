/*
 * Tests of the onboarding screen where a user picks the applications that a routine's blocklists
 * block. OnboardingFixture supplies folders of desktop entries, a selection store, a clock, an
 * open panel and a host that renders the view. Each test shows the screen, lets the background
 * scan end with finishScan(), and then reads the rendered node tree. The helpers find nodes by
 * their text and climb to the enclosing row or column, so counts, actions and the error line are
 * read as a user would see them. Stored selections are checked in the store, not on screen.
 */
#include "onboarding/AppBlockingAppSelectionScreen.h"
#include "onboarding/OnboardingFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tidewell {
namespace {

using platform::ui::Node;
namespace kind = platform::ui::kind;

class AppSelectionScreenTest : public testing::OnboardingFixture {
protected:
    AppSelectionScreenTest() {
        // Two ordinary entries, plus two that the scan must leave out: the 'Files' entry and this
        // application's own.
        editor = writeEntry(systemApps, "org.example.Editor", "Editor");
        viewer = writeEntry(systemApps, "org.example.Viewer", "Viewer");
        files = writeEntry(systemApps, "org.gnome.Nautilus", "Files");
        own = writeEntry(systemApps, "tidewell", "Tidewell");
    }

    // Two blocklists by default. Additions go to the first, so the tests can see whether a removal
    // also reaches the others.
    platform::ui::View screen(std::vector<WebsiteBlocklist> blocklists = {{.id = "first"}, {.id = "second"}}) {
        return AppBlockingAppSelectionScreen{.title = "Routine apps",
                                             .subtitle = "Pick what Workday blocks.",
                                             .blocklists = std::move(blocklists),
                                             .selectionStore = selectionStore,
                                             .onBack = [this] { ++backs; },
                                             .services = services};
    }

    // The number over a count's label.
    std::string countOver(std::string_view label) {
        const Node* labelNode = tree().findText(label);
        // A missing label yields a marker string, so the expectation fails with a readable message
        // instead of dereferencing null.
        if (!labelNode) return "<no " + std::string(label) + ">";
        const Node* column = labelNode->enclosing<kind::VStack>();
        // The count is the first text inside the first child of the column that holds the label.
        return column->children.front().find<kind::Text>()->as<kind::Text>()->text;
    }

    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        // Only these five names are looked for, in this fixed order, so the result shows which
        // rows exist, not the order they appear on screen.
        for (const std::string name : {"Editor", "Viewer", "Files", "Tidewell", "Elsewhere"})
            if (rowOf(name)) names.push_back(name);
        return names;
    }
    const Node* rowOf(std::string_view name) {
        const Node* text = tree().findText(name);
        // A row is the horizontal stack around the name.
        return text ? text->enclosing<kind::HStack>() : nullptr;
    }
    // What a row offers: "Add ...", "Remove ..." or the reason it cannot be chosen.
    std::string rowAction(std::string_view name) {
        const Node* row = rowOf(name);
        if (!row) return "<no row>";
        // A row's button carries its label as Help text; without a button, the reason the app
        // cannot be chosen is the row's last text.
        if (const Node* action = row->find<kind::Button>()) {
            if (const auto* help = action->modifier<platform::ui::Help>()) return help->text;
        }
        const auto rowTexts = row->findAll([](const Node& node) { return node.is<kind::Text>(); });
        return rowTexts.back()->as<kind::Text>()->text;
    }
    std::vector<std::string> storedIds(const std::string& blocklistId) {
        std::vector<std::string> ids;
        for (const auto& app : selectionStore->apps(blocklistId)) ids.push_back(app.bundleIdentifier);
        return ids;
    }
    void search(const std::string& text) {
        // Typing changes the search field, and settle() lets the view rebuild before the tree is
        // read again.
        host->type(*tree().find<kind::TextField>(), text);
        settle();
    }
    std::string errorLine() {
        // The error is the only text made selectable; finding no such text means there is no
        // error.
        const Node* line = tree().find(
            [](const Node& node) { return node.is<kind::Text>() && node.modifier<platform::ui::TextSelection>(); });
        return line ? line->as<kind::Text>()->text : "";
    }

    std::filesystem::path editor, viewer, files, own;
    int backs = 0;
};

TEST_F(AppSelectionScreenTest, ScansOnAppearShowingTheLoadingCardThenTheRowsWithTheirStates) {
    // Viewer is already chosen for the second blocklist before the screen appears.
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "second"));
    show(screen());
    // Until the scan finishes, only the loading card shows.
    EXPECT_TRUE(shows("Loading apps"));
    EXPECT_TRUE(shows("Tidewell is scanning installed applications."));

    finishScan();
    EXPECT_FALSE(shows("Loading apps"));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Editor", "Viewer"}))
        << "the scan leaves out this application's own entry and the desktop's own components";
    EXPECT_EQ(rowAction("Editor"), "Add Editor");
    EXPECT_EQ(rowAction("Viewer"), "Remove Viewer");
    // Selected counts the chosen apps and Available the scanned ones: 1 and 2 here.
    EXPECT_EQ(countOver("Selected"), "1");
    EXPECT_EQ(countOver("Available"), "2");
    EXPECT_TRUE(shows("Routine apps"));
    EXPECT_TRUE(shows("Pick what Workday blocks."));

    // Done and Back both call onBack, once each.
    press("Done");
    press("Back");
    EXPECT_EQ(backs, 2);
}

// Apps that blocking can never end say so on their rows, chosen or not; the
// browser itself and every other app say nothing.
TEST_F(AppSelectionScreenTest, AnAppBlockingCannotEndSaysWhyOnItsRow) {
    // Writes an entry with the given Exec line, which decides the row's note.
    const auto write = [this](const std::string& id, const std::string& name, const std::string& exec) {
        std::ofstream(systemApps / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n";
    };
    write("chromium", "Chromium", "/usr/bin/chromium %U");
    write("chrome-agimnkijcaahngcdmfeangaknmldooml-Default", "YouTube",
          "chromium --profile-directory=Default --app-id=agimnkijcaahngcdmfeangaknmldooml");
    write("example-site", "Example Site", "xdg-open https://example.com/");
    write("org.example.Keyring", "Passwords Daemon", "gnome-keyring-daemon --start");
    // The web app's record is made from its desktop entry and chosen before the screen appears, to
    // show that the note also appears on a chosen row.
    const auto webApp = MacBlockedApp::fromAppBundle(
        systemApps / "chrome-agimnkijcaahngcdmfeangaknmldooml-Default.desktop", {}, std::nullopt);
    ASSERT_TRUE(webApp);
    ASSERT_TRUE(selectionStore->add(*webApp, "first"));
    show(screen());
    finishScan();

    const auto note = [this](std::string_view name) {
        const auto* row = rowOf(name);
        if (!row) return std::string("<no row>");
        const auto rowTexts = row->findAll([](const Node& node) { return node.is<kind::Text>(); });
        // The note is a row's second text; a row with only one text has no note.
        return rowTexts.size() > 1 ? rowTexts[1]->as<kind::Text>()->text : std::string();
    };
    EXPECT_EQ(note("YouTube"), "Runs inside Chromium: block its site instead");
    EXPECT_EQ(note("Example Site"), "Opens through xdg-open: block its site instead");
    EXPECT_EQ(note("Passwords Daemon"), "Runs the keyring, which Tidewell never ends");
    EXPECT_EQ(note("Chromium"), "");
    EXPECT_EQ(note("Editor"), "");
    // The note does not prevent removal: the chosen web app still offers Remove.
    EXPECT_EQ(rowAction("YouTube"), "Remove YouTube");
}

TEST_F(AppSelectionScreenTest, SearchLabelsByTheRawTextAndCountsByTheTrimmedOne) {
    show(screen());
    finishScan();
    struct Case {
        std::string search;
        std::string label;
        std::string count;
        std::vector<std::string> rows;
        bool noAppsFound;
    };
    // Three spaces label the count Matching yet trim to nothing, so both rows count. ' view '
    // trims to 'view' and finds Viewer. 'EXAMPLE.ED' finds Editor even though its shown name lacks
    // that text, so the match ignores case and does not look at the displayed name alone. The
    // empty search, run last, returns the label to Available.
    const Case cases[] = {
        {"   ", "Matching", "2", {"Editor", "Viewer"}, false}, {" view ", "Matching", "1", {"Viewer"}, false},
        {"EXAMPLE.ED", "Matching", "1", {"Editor"}, false},    {"nothing like it", "Matching", "0", {}, true},
        {"", "Available", "2", {"Editor", "Viewer"}, false},
    };
    for (const auto& testCase : cases) {
        search(testCase.search);
        EXPECT_EQ(countOver(testCase.label), testCase.count) << '"' << testCase.search << '"';
        EXPECT_EQ(rowNames(), testCase.rows) << '"' << testCase.search << '"';
        EXPECT_EQ(shows("No apps found."), testCase.noAppsFound) << '"' << testCase.search << '"';
    }
}

TEST_F(AppSelectionScreenTest, ALongListBuildsTheRowsInReachAndScrollingReachesTheLastOne) {
    // 200 extra entries plus Editor and Viewer make 202; three-digit numbers keep every name
    // distinct for the search below.
    for (int index = 0; index < 200; ++index) {
        const std::string number = fmt::format("{:03}", index);
        writeEntry(systemApps, "org.example.App" + number, "App " + number);
    }
    show(screen());
    finishScan();
    // Rows may arrive over several posted tasks. Each turn must run exactly one, so the loop fails
    // rather than spins when nothing is left to run.
    while (countOver("Available") != "202") {
        ASSERT_EQ(testing::runOnePosted(mainActor.context()), 1u);
        settle();
    }
    const auto list = [&] { return tree().find<kind::LazyVStack>(); };
    ASSERT_NE(list(), nullptr);
    // The list knows all 202 rows but builds fewer than 60 nodes, only those near the viewport.
    EXPECT_EQ(list()->as<kind::LazyVStack>()->count, 202U);
    EXPECT_LT(list()->children.size(), 60U);
    EXPECT_TRUE(shows("App 000"));
    EXPECT_FALSE(shows("App 199"));

    // Search results are what the list holds.
    search("App 19");
    // 'App 19' matches App 190 to App 199, which is ten rows, and the list then holds only those.
    EXPECT_EQ(countOver("Matching"), "10");
    EXPECT_EQ(list()->as<kind::LazyVStack>()->count, 10U);
    EXPECT_TRUE(shows("App 199"));
    search("");

    // Scrolled to its end, as the page reports it.
    ASSERT_TRUE(
        host->showListViewport(list()->path, {.top = 201 * 60.0, .height = 600, .rowHeight = 60, .focusedRow = {}}));
    settle();
    EXPECT_FALSE(shows("App 000"));
    EXPECT_EQ(rowAction("App 199"), "Add App 199");
    press("Add App 199");
    // The addition goes to the first blocklist.
    EXPECT_EQ(storedIds("first"), std::vector<std::string>{"org.example.App199"});
    EXPECT_EQ(rowAction("App 199"), "Remove App 199");
}

TEST_F(AppSelectionScreenTest, NothingInstalledShowsNoBlockableApps) {
    // With no applications folder at all, the scan finds nothing: the empty message shows and the
    // count is zero.
    std::filesystem::remove_all(systemApps);
    show(screen());
    finishScan();
    EXPECT_TRUE(shows("No blockable apps found."));
    EXPECT_EQ(countOver("Available"), "0");
}

TEST_F(AppSelectionScreenTest, AddsToTheFirstBlocklistAndRemovesFromEveryBlocklistHoldingTheApp) {
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "second"));
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "third"));
    show(screen({{.id = "first"}, {.id = "second"}, {.id = "third"}}));
    finishScan();
    EXPECT_EQ(countOver("Selected"), "1") << "one application held by two blocklists counts once";

    press("Add Editor");
    // Add Editor goes only to the first blocklist; the second still holds just Viewer.
    EXPECT_EQ(storedIds("first"), (std::vector<std::string>{"org.example.Editor"}));
    EXPECT_EQ(storedIds("second"), (std::vector<std::string>{"org.example.Viewer"}));
    EXPECT_EQ(rowAction("Editor"), "Remove Editor");
    EXPECT_EQ(countOver("Selected"), "2");
    const auto added = selectionStore->apps("first").front();
    EXPECT_EQ(added.appPath, editor.string());
    // The stored record keeps the entry's path and the fixture clock's time of the addition.
    EXPECT_EQ(added.addedAt, platform::Instant(clock.now()));

    // Removing clears Viewer from both blocklists that held it, and no error shows.
    press("Remove Viewer");
    EXPECT_TRUE(storedIds("second").empty());
    EXPECT_TRUE(storedIds("third").empty());
    EXPECT_EQ(rowAction("Viewer"), "Add Viewer");
    EXPECT_EQ(countOver("Selected"), "1");
    EXPECT_EQ(errorLine(), "");
}

TEST_F(AppSelectionScreenTest, TheOpenPanelAsksForADesktopEntryAndReportsWhatItRefuses) {
    show(screen());
    finishScan();
    press("Choose an app from another folder...");
    ASSERT_TRUE(openPanel->showing());
    // The panel opens on the system applications folder, accepts a single desktop file and labels
    // its button Add.
    EXPECT_EQ(openPanel->showing()->directoryURL, "/usr/share/applications");
    EXPECT_EQ(openPanel->showing()->allowedFileExtensions, (std::vector<std::string>{"desktop"}));
    EXPECT_EQ(openPanel->showing()->prompt, "Add");
    EXPECT_FALSE(openPanel->showing()->allowsMultipleSelection);

    const auto elsewhere = writeEntry(folder / "elsewhere", "org.example.Elsewhere", "Elsewhere");
    std::filesystem::create_directories(folder / "Folder");
    struct Case {
        std::filesystem::path choice;
        std::string error;
    };
    // A folder, this application's own entry and an excluded entry each set an error; an
    // acceptable entry clears the error and is stored.
    const Case cases[] = {
        {folder / "Folder", "Select a valid macOS application bundle."},
        {own, "Tidewell cannot block itself."},
        {files, "Files cannot be blocked."},
        {elsewhere, ""},
    };
    for (const auto& testCase : cases) {
        press("Choose an app from another folder...");
        ASSERT_TRUE(openPanel->choose(testCase.choice));
        settle();
        EXPECT_EQ(errorLine(), testCase.error) << testCase.choice;
    }
    EXPECT_EQ(storedIds("first"), (std::vector<std::string>{"org.example.Elsewhere"}));

    // A cancelled panel changes nothing, the last error included.
    press("Choose an app from another folder...");
    // An error is set first, then the panel is cancelled, and the error remains.
    ASSERT_TRUE(openPanel->choose(own));
    settle();
    press("Choose an app from another folder...");
    ASSERT_TRUE(openPanel->cancel());
    settle();
    EXPECT_EQ(errorLine(), "Tidewell cannot block itself.");
}

TEST_F(AppSelectionScreenTest, AnAppChosenOutsideTheScannedFoldersHasARowItCanBeRemovedFrom) {
    const auto elsewhere = writeEntry(folder / "elsewhere", "org.example.Elsewhere", "Elsewhere");
    auto record = chosen("org.example.Elsewhere", "Elsewhere");
    // The record points at an entry outside the scanned folders.
    record.appPath = elsewhere.string();
    ASSERT_TRUE(selectionStore->add(record, "second"));
    show(screen());
    finishScan();

    EXPECT_EQ(countOver("Selected"), "1");
    EXPECT_EQ(countOver("Available"), "2") << "the count is of scanned applications only";
    EXPECT_EQ(rowAction("Elsewhere"), "Remove Elsewhere");
    search("editor");
    EXPECT_EQ(rowOf("Elsewhere"), nullptr) << "it follows the search like any row";
    search("");

    // After removal the row disappears, because only the stored record had brought it in.
    press("Remove Elsewhere");
    EXPECT_TRUE(storedIds("second").empty());
    EXPECT_EQ(rowOf("Elsewhere"), nullptr);
    EXPECT_EQ(countOver("Selected"), "0");
}

TEST_F(AppSelectionScreenTest, AChangeThatCannotBeSavedShowsItsErrorAndChangesNothing) {
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "second"));
    show(screen());
    finishScan();
    // A folder takes the file's place, so no save can succeed.
    std::filesystem::remove(selectionsFile);
    std::filesystem::create_directories(selectionsFile / "occupied");

    // A failing save shows an error and leaves the rows and counts as they were.
    press("Add Editor");
    EXPECT_NE(errorLine(), "");
    EXPECT_EQ(rowAction("Editor"), "Add Editor");
    press("Remove Viewer");
    EXPECT_NE(errorLine(), "");
    EXPECT_EQ(rowAction("Viewer"), "Remove Viewer");
    EXPECT_EQ(countOver("Selected"), "1");

    // Once the file's place is free again, a successful save clears the error.
    std::filesystem::remove_all(selectionsFile);
    press("Add Editor");
    EXPECT_EQ(errorLine(), "") << "the next success clears it";
}

TEST_F(AppSelectionScreenTest, RowsShowTheEntrysIconFromTheIconThemeElseTheGenericSymbol) {
    // One icon sits in a shared theme's sized folder and one in the user's theme under scalable;
    // each is found from the entry's Icon name.
    const auto themed = folder / "share/icons/hicolor/48x48/apps/org.example.Editor.png";
    const auto scalable = folder / "home/icons/hicolor/scalable/apps/viewer.svg";
    for (const auto& icon : {themed, scalable}) {
        std::filesystem::create_directories(icon.parent_path());
        std::ofstream(icon) << "icon";
    }
    // Rewriting Editor and Viewer adds Icon lines; Atlas names an absolute file, and Blank a
    // relative path.
    writeEntry(systemApps, "org.example.Editor", "Editor", "Icon=org.example.Editor\n");
    writeEntry(systemApps, "org.example.Viewer", "Viewer", "Icon=viewer\n");
    writeEntry(systemApps, "org.example.Atlas", "Atlas", "Icon=" + themed.string() + "\n");
    writeEntry(systemApps, "org.example.Blank", "Blank", "Icon=../../../etc/passwd\n");
    show(screen());
    finishScan();
    const auto iconOf = [&](std::string_view name) {
        const auto* image = tree().findText(name)->enclosing<kind::HStack>()->find<kind::Image>()->as<kind::Image>();
        // An image with no file shows a system symbol, so that symbol's name is returned instead.
        return image->file.empty() ? image->systemName : image->file.string();
    };
    EXPECT_EQ(iconOf("Editor"), themed.string());
    EXPECT_EQ(iconOf("Viewer"), scalable.string()) << "the user's own theme folder, scalable first";
    EXPECT_EQ(iconOf("Atlas"), themed.string()) << "an absolute path";
    EXPECT_EQ(iconOf("Blank"), "square.grid.2x2") << "a name that is a path is no icon name";
}

TEST_F(AppSelectionScreenTest, WithoutBlocklistsNothingCanBeAdded) {
    show(screen({}));
    finishScan();
    // With no blocklist, the chooser button does not respond, and pressing Add stores nothing and
    // shows no error.
    EXPECT_FALSE(host->press(*button("Choose an app from another folder...")));
    press("Add Editor");
    EXPECT_TRUE(selectionStore->selectionsByBlocklistId().empty());
    EXPECT_EQ(errorLine(), "");
}

TEST_F(AppSelectionScreenTest, LeavingDuringTheScanCancelsItAndShowingAgainScansAfresh) {
    // A wrapper whose button takes the screen out of the tree and puts it back, so the screen can
    // leave in the middle of its scan.
    struct Toggled {
        platform::ui::View shown;
        platform::ui::View body(platform::ui::BuildContext& context) const {
            const auto isShown = context.state(platform::ui::StateKey<bool>{"isShown"}, true);
            return platform::ui::VStack(
                {platform::ui::Button(isShown.get() ? "Hide" : "Show", [isShown] { isShown.set(!isShown.get()); }),
                 isShown.get() ? shown : platform::ui::Text("Hidden")});
        }
    };
    show(Toggled{screen()});
    EXPECT_TRUE(shows("Loading apps"));
    // Hiding the screen during the scan cancels that scan.
    press("Hide");
    EXPECT_TRUE(shows("Hidden"));

    // Rendered at once, before the new scan, which may end any moment, is let in.
    ASSERT_TRUE(host->press(*button("Show")));
    // Rendering at once shows the loading card before any posted scan result is let in.
    host->tree();
    EXPECT_TRUE(shows("Loading apps"));
    // The new scan ends with the same two rows.
    finishScan();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Editor", "Viewer"}));
}

}  // namespace
}  // namespace tidewell
