/*
 * Tests TidewellTabBar<Page> inside a live ViewHost, so that presses go through its binding and
 * show up in re-rendered trees. The fixture's bar builds the bar with a Binding whose getter reads
 * the fixture's selected field and whose setter stores the page and appends it to writes. item and
 * capsule find a tab's button and its drawn label by their text, and isSelected reads the
 * accessibility traits. The tests cover selected styling, pressing, a selection outside the tabs,
 * the bar's chrome with and without tabs, and identity by key.
 */
#include "DesignTesting.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellTabBar.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using namespace platform::ui;

// debug is never passed as a tab in these tests. It serves as a selection value that matches none
// of the tabs.
enum class Page { focus, routines, settings, debug };

// pageName serves both as each tab's label text and as its key. The final return covers values
// outside the four enumerators.
std::string pageName(Page page) {
    switch (page) {
        case Page::focus:
            return "Focus";
        case Page::routines:
            return "Routines";
        case Page::settings:
            return "Settings";
        case Page::debug:
            return "Debug";
    }
    return {};
}

class TabBarTest : public DesignTest {
protected:
    std::shared_ptr<ViewHost> bar(std::vector<Page> tabs) {
        // The getter reads selected afresh on every render, so the tree rebuilt after a press
        // reflects the setter's write.
        const Binding<Page> binding{[this] { return selected; },
                                    [this](Page page) {
                                        selected = page;
                                        writes.push_back(page);
                                    }};
        return host(TidewellTabBar<Page>{
            .tabs = std::move(tabs),
            .selectedTab = binding,
            .label = [](const Page& page, bool) { return Text(pageName(page)); },
            .key = pageName,
        });
    }

    // The button of the tab labelled `title`.
    static const Node& item(const std::shared_ptr<ViewHost>& shown, std::string_view title) {
        // findText locates the label and enclosing walks up to its nearest Button ancestor. The
        // result is dereferenced unchecked, so the title must be on screen.
        return *shown->tree().findText(title)->enclosing<kind::Button>();
    }
    // The padded label the button draws, which carries the capsules.
    static const Node& capsule(const std::shared_ptr<ViewHost>& shown, std::string_view title) {
        return item(shown, title).children.front();
    }
    // A button may carry several AccessibilityTraits modifiers. It counts as selected if any one
    // of them lists isSelected.
    static bool isSelected(const Node& button) {
        const auto traits = button.modifiersOf<AccessibilityTraits>();
        return std::ranges::any_of(traits, [](const AccessibilityTraits* added) {
            return std::ranges::find(added->traits, AccessibilityTrait::isSelected) != added->traits.end();
        });
    }

    // A fresh bar starts with the focus tab selected, and writes starts empty.
    Page selected = Page::focus;
    std::vector<Page> writes;
};

TEST_F(TabBarTest, SelectedTabIsDrawnOnItsOwnCapsuleWithTheSelectedTrait) {
    const auto shown = bar({Page::focus, Page::routines, Page::settings});
    struct Case {
        std::string_view title;
        bool selected;
    };
    for (const auto& [title, selectedNow] : {Case{"Focus", true}, Case{"Routines", false}, Case{"Settings", false}}) {
        const Node& button = item(shown, title);
        const Node& drawn = capsule(shown, title);
        EXPECT_EQ(isSelected(button), selectedNow) << title;
        EXPECT_EQ(button.environment.buttonStyle, plainButtonStyle());
        EXPECT_EQ(button.modifier<Frame>()->maxWidth, infinity);
        EXPECT_EQ(drawn.environment.font, font(TidewellTextStyle::tab));
        // Selection inverts the colours. The chosen tab draws primary text on a primaryForeground
        // capsule, and the others draw primaryForeground text on a clear capsule.
        EXPECT_EQ(drawn.environment.foregroundColor, selectedNow ? tidewellPrimary() : tidewellPrimaryForeground());
        EXPECT_EQ(drawn.modifier<Frame>()->maxWidth, infinity);
        EXPECT_EQ(drawn.modifier<Padding>()->insets, EdgeInsets::vertical(10));
        EXPECT_EQ(drawn.modifier<ContentShape>()->shape, Rectangle());
        EXPECT_EQ(layerPaint<Background>(drawn).shape, Capsule());
        EXPECT_EQ(layerPaint<Background>(drawn).fill, selectedNow ? tidewellPrimaryForeground() : Color::clear());
        // Only the chosen tab is outlined: forced colours would draw a clear outline too.
        ASSERT_EQ(drawn.attached<Overlay>() != nullptr, selectedNow) << title;
        if (!selectedNow) continue;
        EXPECT_EQ(layerPaint<Overlay>(drawn).stroke, tidewellPrimaryForeground().opacity(0.26));
        EXPECT_EQ(layerPaint<Overlay>(drawn).strokeStyle.lineWidth, 1);
    }
}

TEST_F(TabBarTest, PressingATabWritesTheBindingAndMovesTheSelectionInOneRender) {
    const auto shown = bar({Page::focus, Page::routines, Page::settings});
    // press must report success for the test to go on. The host then renders again, so the checks
    // below read the new tree.
    ASSERT_TRUE(shown->press(item(shown, "Routines")));
    // The next tree shows the new selection whole: fill, border and trait moved together.
    EXPECT_EQ(selected, Page::routines);
    EXPECT_TRUE(isSelected(item(shown, "Routines")));
    EXPECT_EQ(layerPaint<Background>(capsule(shown, "Routines")).fill, tidewellPrimaryForeground());
    EXPECT_FALSE(isSelected(item(shown, "Focus")));
    EXPECT_EQ(layerPaint<Background>(capsule(shown, "Focus")).fill, Color::clear());
    EXPECT_EQ(layerPaint<Overlay>(capsule(shown, "Routines")).stroke, tidewellPrimaryForeground().opacity(0.26));
    EXPECT_EQ(capsule(shown, "Focus").attached<Overlay>(), nullptr);

    // The selected tab writes its value again.
    ASSERT_TRUE(shown->press(item(shown, "Routines")));
    EXPECT_EQ(writes, (std::vector<Page>{Page::routines, Page::routines}));
}

TEST_F(TabBarTest, AValueNotAmongTheTabsSelectsNone) {
    // The selection is set before the bar is built, so the very first render already has no tab to
    // mark.
    selected = Page::debug;
    const auto shown = bar({Page::focus, Page::routines, Page::settings});
    for (const auto* title : {"Focus", "Routines", "Settings"}) {
        EXPECT_FALSE(isSelected(item(shown, title))) << title;
        EXPECT_EQ(layerPaint<Background>(capsule(shown, title)).fill, Color::clear()) << title;
    }
}

TEST_F(TabBarTest, BarIsAPaddedPrimaryCapsuleWithTwoShadowsAlsoWithNoTabs) {
    // Both an empty and a two-tab list are checked. With no tabs the HStack has no children but
    // still carries its padding, primary capsule and both shadows.
    for (const auto& tabs : {std::vector<Page>{}, std::vector<Page>{Page::focus, Page::settings}}) {
        const auto shown = bar(tabs);
        const Node& root = shown->tree();
        EXPECT_EQ(root.children.size(), tabs.size());
        EXPECT_EQ(root.as<kind::HStack>()->spacing, 4);
        EXPECT_EQ(root.as<kind::HStack>()->alignment, VerticalAlignment::center);
        EXPECT_EQ(root.modifier<Padding>()->insets, (EdgeInsets::all(8)));
        const Node& background = *root.attached<Background>();
        EXPECT_EQ(paint(background).shape, Capsule());
        EXPECT_EQ(paint(background).fill, tidewellPrimary());
        EXPECT_EQ(shadows(background), (std::vector<ShadowSpec>{{tidewellPrimary().opacity(0.22), 24, 0, 10},
                                                                {Color::black().opacity(0.08), 8, 0, 2}}));
    }
}

TEST_F(TabBarTest, ItemsAreKnownByTheirTabsIdentityNotTheirPlace) {
    const auto shown = bar({Page::focus, Page::routines});
    // A node's path identifies it across renders. The bar built with the tabs reversed must give
    // Routines the same path, which shows items are keyed by pageName rather than by position.
    const std::string routinesPath = item(shown, "Routines").path;
    const auto reordered = bar({Page::routines, Page::focus});
    EXPECT_EQ(item(reordered, "Routines").path, routinesPath);
}

}  // namespace
}  // namespace tidewell
