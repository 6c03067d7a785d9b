/*
 * Tests the editor that lists the apps chosen for a routine's app blocklists, each with a Remove
 * button, beside a Select apps button. The fixture builds the editor over the onboarding fixture's
 * selection store and counts onSelectApps calls. Its helpers count Remove buttons, press the
 * Remove in a named row and read the error line. Each test sets up the store or the files on disk,
 * shows the editor, acts through the host, then calls settle so the tree reflects the store before
 * it is read.
 */
#include "onboarding/AppBlockingSelectionEditorView.h"
#include "onboarding/OnboardingFixture.h"
#include "platform/ui/HtmlPage.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell {
namespace {

using platform::ui::Node;
namespace kind = platform::ui::kind;

class SelectionEditorTest : public testing::OnboardingFixture {
protected:
    // The default gives two blocklists, "deep" and "rest", so one app can be stored under both. An
    // empty vector gives the state where no blocklist is attached.
    platform::ui::View editor(std::vector<WebsiteBlocklist> blocklists = {{.id = "deep"}, {.id = "rest"}}) {
        return AppBlockingSelectionEditorView{.blocklists = std::move(blocklists),
                                              .selectionStore = selectionStore,
                                              .onSelectApps = [this] { ++selectAppsCalls; },
                                              .services = services};
    }
    // Counts Buttons that contain a "Remove" text. Since each listed app has one such button, this
    // is the number of rows.
    std::size_t removeButtons() {
        return tree()
            .findAll([](const Node& node) { return node.is<kind::Button>() && node.findText("Remove"); })
            .size();
    }
    bool pressRemoveOf(std::string_view name) {
        // The row is the HStack around the first text matching the name. The lookups are
        // dereferenced unchecked, so the name must be on screen.
        const Node* row = tree().findText(name)->enclosing<kind::HStack>();
        const bool pressed = host->press(*row->findText("Remove")->enclosing<kind::Button>());
        settle();
        return pressed;
    }
    // The error line is found as the first Text that carries a TextSelection modifier. When there
    // is none the helper returns "", so tests compare against the empty string.
    std::string errorLine() {
        const Node* line = tree().find(
            [](const Node& node) { return node.is<kind::Text>() && node.modifier<platform::ui::TextSelection>(); });
        return line ? line->as<kind::Text>()->text : "";
    }

    int selectAppsCalls = 0;
};

TEST_F(SelectionEditorTest, ShowsWhatItHasForNoBlocklistNoAppsAndAppsOfSeveralBlocklists) {
    show(editor({}));
    EXPECT_TRUE(shows("No app blocklist is attached to this routine."));
    EXPECT_EQ(button("Select apps"), nullptr);

    show(editor());
    EXPECT_TRUE(shows("No apps selected."));
    press("Select apps");
    EXPECT_EQ(selectAppsCalls, 1);

    // Three entries and two distinct apps: Viewer sits in both blocklists and Atlas only in
    // "rest". The view therefore shows two rows.
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "deep"));
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "rest"));
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Atlas", "Atlas"), "rest"));
    settle();
    EXPECT_FALSE(shows("No apps selected."));
    EXPECT_EQ(removeButtons(), 2u) << "an application of two blocklists is listed once";
    // Only identifiers carry a LineLimit modifier. Atlas comes before Viewer because the rows
    // follow display-name order.
    EXPECT_EQ(texts([](const Node& node) { return node.modifier<platform::ui::LineLimit>() != nullptr; }),
              (std::vector<std::string>{"org.example.Atlas", "org.example.Viewer"}))
        << "by display name, each with its identifier";
}

// Each Remove says which app it removes, and a row's note describes its button, as a screen reader reads them.
TEST_F(SelectionEditorTest, EachRemoveNamesItsAppAndIsDescribedByTheRowsNote) {
    // The YouTube entry launches chromium with an app id, which makes it a web app running inside
    // Chromium. The Chromium entry gives that browser a name.
    std::ofstream(systemApps / "chromium.desktop")
        << "[Desktop Entry]\nType=Application\nName=Chromium\nExec=chromium\n";
    std::ofstream(systemApps / "youtube.desktop")
        << "[Desktop Entry]\nType=Application\nName=YouTube\nExec=chromium --app-id=agimnkijcaahngcdmfeangaknmldooml\n";
    const auto webApp = MacBlockedApp::fromAppBundle(systemApps / "youtube.desktop", {}, std::nullopt);
    ASSERT_TRUE(webApp && selectionStore->add(*webApp, "deep"));
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "deep"));
    show(editor());
    // Reads the accessibility attributes from the HTML rendering of the tree.
    const std::string page = platform::ui::HtmlPage::body(tree()).html;
    EXPECT_NE(page.find(R"(aria-label="Remove Viewer")"), std::string::npos);
    EXPECT_NE(
        page.find(R"(aria-label="Remove YouTube" aria-description="Runs inside Chromium: block its site instead")"),
        std::string::npos)
        << page;
}

// Both entries share an identifier but differ in name and in the trailing number. Removing one
// must leave the other.
TEST_F(SelectionEditorTest, RemovesOnlyEntriesEqualInEveryFieldSoADifferingOneKeepsItsRow) {
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer", 1'700'000'000), "deep"));
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer (older)", 1'600'000'000), "rest"));
    show(editor());
    EXPECT_TRUE(shows("Viewer"));

    // Removes only the "deep" entry that equals the shown one. The "rest" entry survives and takes
    // over the row.
    pressRemoveOf("Viewer");
    EXPECT_TRUE(selectionStore->apps("deep").empty());
    EXPECT_EQ(selectionStore->apps("rest").size(), 1u);
    EXPECT_TRUE(shows("Viewer (older)")) << "the row now shows the remaining entry";

    pressRemoveOf("Viewer (older)");
    EXPECT_TRUE(selectionStore->selectionsByBlocklistId().empty());
    EXPECT_TRUE(shows("No apps selected."));
}

TEST_F(SelectionEditorTest, AFailedRemovalShowsItsErrorUntilTheNextSuccess) {
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), "deep"));
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Atlas", "Atlas"), "deep"));
    show(editor());
    // Replacing the selections file with a non-empty directory makes the next save fail.
    std::filesystem::remove(selectionsFile);
    std::filesystem::create_directories(selectionsFile / "occupied");

    pressRemoveOf("Viewer");
    EXPECT_NE(errorLine(), "");
    EXPECT_TRUE(shows("Viewer")) << "nothing was saved, so nothing changed";
    // Choosing more apps does not clear the error; only a later successful removal does.
    press("Select apps");
    EXPECT_NE(errorLine(), "") << "choosing more leaves the error";

    // Deleting the directory lets the next save succeed.
    std::filesystem::remove_all(selectionsFile);
    pressRemoveOf("Atlas");
    EXPECT_EQ(errorLine(), "");
    EXPECT_FALSE(shows("Atlas"));
}

}  // namespace
}  // namespace tidewell
