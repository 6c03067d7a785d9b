/*
 * Drives the update banner through release policies applied to the fixture's store, whose current
 * build is 45, and checks the texts it shows and what its buttons do. A latest build above 45
 * offers an update, and a minimum supported build above 45 requires one. Pressing Update asks the
 * checker for a check, and Later hides the banner until a newer build arrives.
 */
#include "app/popover/UpdateStatusView.h"
#include "app/support/PopoverFixture.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;

class UpdateStatusViewTest : public testing::PopoverFixture {
protected:
    void showBanner() { show(UpdateStatusView{releasePolicyStore, updateChecker}); }

    // Accessibility labels of every Text and Label node, in the order findAll returns them; an
    // empty message still yields an entry, as the third case expects.
    std::vector<std::string> texts() {
        std::vector<std::string> found;
        for (const auto* node : tree().findAll(
                 [](const platform::ui::Node& node) { return node.is<kind::Text>() || node.is<kind::Label>(); }))
            found.push_back(node->accessibilityLabel());
        return found;
    }

    // Applies a policy in which only the builds and message vary, then settles so the banner
    // re-renders.
    void receive(std::string latestBuild, std::string minimumBuild, std::string message) {
        releasePolicyStore->apply(
            std::optional<MacReleasePolicy>(MacReleasePolicy{.latestVersion = "2.0",
                                                             .latestBuild = std::move(latestBuild),
                                                             .bytes = "1048576",
                                                             .archiveSignature = "c2lnbmF0dXJl",
                                                             .minimumSupportedBuild = std::move(minimumBuild),
                                                             .updateMessage = std::move(message)}));
        settle();
    }
};

TEST_F(UpdateStatusViewTest, EachUpdateStateShowsItsNotice) {
    const std::string unsupported =
        "This version of Tidewell for Mac is no longer supported. Update to keep blocking and account sync working.";
    const struct {
        std::string latestBuild;
        std::string minimumBuild;
        std::string message;
        std::vector<std::string> texts;
    } cases[] = {
        {"45", "40", "Ignored while current", {}},
        {"50",
         "40",
         "Tidewell 2.0 adds routines.",
         {"Update available", "Tidewell 2.0 adds routines.", "Update", "Later"}},
        {"50", "40", "", {"Update available", "", "Update", "Later"}},
        {"50", "46", "Not shown when required", {"Update required", unsupported, "Update Tidewell"}},
    };
    showBanner();
    // One banner is shown once and fed each case in turn, so each case also checks the change from
    // the previous state. Latest 45 equals the current build, so nothing shows; minimum 46 exceeds
    // it, so the fixed notice replaces the message and Later goes away.
    for (const auto& [latestBuild, minimumBuild, message, shown] : cases) {
        receive(latestBuild, minimumBuild, message);
        EXPECT_EQ(texts(), shown) << latestBuild << "/" << minimumBuild;
    }
}

TEST_F(UpdateStatusViewTest, UpdateAsksForACheckAndLeavesTheBannerUntilTheStateChanges) {
    showBanner();
    receive("50", "40", "Tidewell 2.0 is ready.");
    EXPECT_TRUE(press("Update"));
    EXPECT_EQ(updateChecker->checks, 1);
    EXPECT_TRUE(shows("Update available"));

    // In the required state each press asks again, so two presses bring the total from 1 to 3, and
    // the banner stays.
    receive("50", "46", "Tidewell 2.0 is ready.");
    EXPECT_TRUE(press("Update Tidewell"));
    EXPECT_TRUE(press("Update Tidewell"));
    EXPECT_EQ(updateChecker->checks, 3);
    EXPECT_TRUE(shows("Update required"));
}

TEST_F(UpdateStatusViewTest, LaterPutsOffThisBuildUntilANewerOneArrives) {
    showBanner();
    receive("50", "40", "Tidewell 2.0 is ready.");
    EXPECT_TRUE(press("Later"));
    EXPECT_TRUE(texts().empty());

    // The same build 50 with a new message stays put off; only build 51 brings the banner back,
    // and no check was ever asked for.
    receive("50", "40", "Tidewell 2.0 is ready, really.");
    EXPECT_TRUE(texts().empty());

    receive("51", "40", "Tidewell 2.0.1 is ready.");
    EXPECT_TRUE(shows("Tidewell 2.0.1 is ready."));
    EXPECT_EQ(updateChecker->checks, 0);
}

}  // namespace
}  // namespace tidewell::app
