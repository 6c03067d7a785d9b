/*
 * Checks two open panels that report through the callback passed to begin: one that can never show
 * and answers with a cancel once the main actor runs, and an in-memory one that a test ends with
 * choose or cancel.
 */
#include "platform/appkit/UnavailableOpenPanel.h"
#include "platform/async/MainActor.h"

#include "support/platform/appkit/InMemoryOpenPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidewell::platform {
namespace {

TEST(OpenPanelTest, AnUnavailablePanelReportsACancelLaterOnTheMainActor) {
    MainActor mainActor;
    UnavailableOpenPanel panel(mainActor);
    std::vector<OpenPanelResult> results;
    panel.begin({}, [&](OpenPanelResult result) { results.push_back(std::move(result)); });
    // begin must not call back before it returns; the cancel waits on the main actor until
    // runUntilIdle runs it.
    EXPECT_TRUE(results.empty()) << "never inline";
    mainActor.runUntilIdle();
    EXPECT_EQ(results, std::vector<OpenPanelResult>{OpenPanelResult::cancelled()});
}

TEST(OpenPanelTest, AnInMemoryPanelEndsEachRequestOnceAsAnswered) {
    InMemoryOpenPanel panel;
    std::vector<OpenPanelResult> results;
    const auto record = [&](OpenPanelResult result) { results.push_back(std::move(result)); };
    EXPECT_FALSE(panel.choose("/nowhere")) << "no panel is showing";

    panel.begin({.prompt = "Add"}, record);
    ASSERT_TRUE(panel.showing());
    EXPECT_EQ(panel.showing()->prompt, "Add");
    // Starting "Open" while "Add" shows ends "Add" as cancelled, which is why the results begin
    // with a cancel before choose ends "Open" with ok.
    panel.begin({.prompt = "Open"}, record);
    EXPECT_TRUE(panel.choose("/usr/share/applications/org.example.Editor.desktop"));
    EXPECT_FALSE(panel.showing());
    EXPECT_FALSE(panel.cancel());

    EXPECT_EQ(results, (std::vector<OpenPanelResult>{
                           OpenPanelResult::cancelled(),
                           {OpenPanelResult::Response::ok, {"/usr/share/applications/org.example.Editor.desktop"}}}));
}

}  // namespace
}  // namespace tidewell::platform
