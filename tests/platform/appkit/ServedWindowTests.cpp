#include "platform/appkit/ServedWindow.h"

#include "platform/appkit/FocusScreen.h"
#include "platform/async/MainActor.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

struct ServedWindowTest : FocusScreenTest {
    ServedWindow window{host, "Tidewell", logger()};

    template <class Kind>
    std::string idOf(std::string_view text = {}) {
        const ui::Node* node = host->tree().find([&](const ui::Node& candidate) {
            return candidate.is<Kind>() && (text.empty() || candidate.findText(text) != nullptr);
        });
        return node ? node->path : std::string();
    }

    bool act(std::string node, std::uint64_t version, ui::Interaction interaction) {
        return window.receive(PageInteraction{std::move(node), version, std::move(interaction)});
    }
};

TEST_F(ServedWindowTest, ABodyGetsANewVersionOnlyWhenWhatItShowsChanges) {
    const PageBody first = window.body();
    EXPECT_NE(first.html.find("25 minutes"), std::string::npos);
    EXPECT_EQ(window.body().version, first.version);

    session->minutes = 26;
    mainActor.runUntilIdle();
    const PageBody second = window.body();
    EXPECT_GT(second.version, first.version);
    EXPECT_NE(second.html.find("26 minutes"), std::string::npos);
}

TEST_F(ServedWindowTest, RefusesAnEventForAControlThatChangedMeaningSinceThePageSawIt) {
    const std::uint64_t seen = window.body().version;
    const std::string cancel = idOf<ui::kind::Button>("Cancel");
    ASSERT_FALSE(cancel.empty());

    session->minutes = 45;  // "Cancel" becomes "Stop focusing" at the same place
    mainActor.runUntilIdle();
    EXPECT_EQ(idOf<ui::kind::Button>("Stop focusing"), cancel);
    EXPECT_FALSE(act(cancel, seen, ui::interaction::Press{}));
    EXPECT_EQ(session->cancels, 0);

    const std::uint64_t current = window.body().version;
    // A version the page cannot have seen yet is refused too.
    EXPECT_FALSE(act(cancel, current + 1, ui::interaction::Press{}));
    EXPECT_TRUE(act(cancel, current, ui::interaction::Press{}));
    EXPECT_EQ(session->cancels, 1);
}

TEST_F(ServedWindowTest, AControlUnchangedSinceAnOlderVersionStillTakesEvents) {
    const std::uint64_t seen = window.body().version;
    session->minutes = 20;
    mainActor.runUntilIdle();
    window.body();
    EXPECT_TRUE(act(idOf<ui::kind::Button>("Cancel"), seen, ui::interaction::Press{}));
    EXPECT_EQ(session->cancels, 1);
}

TEST_F(ServedWindowTest, AToggleIsSetToTheValueThePageAsksForSoARepeatCannotFlipItBack) {
    const std::uint64_t version = window.body().version;
    const std::string toggle = idOf<ui::kind::Toggle>();
    EXPECT_TRUE(act(toggle, version, ui::interaction::SetOn{true}));
    EXPECT_TRUE(act(toggle, version, ui::interaction::SetOn{true}));
    EXPECT_TRUE(session->blockApps);
    EXPECT_TRUE(act(toggle, version, ui::interaction::SetOn{false}));
    EXPECT_FALSE(session->blockApps);
}

TEST_F(ServedWindowTest, RefusesUnknownNodesAndActionsThatDoNotFitTheControl) {
    const std::uint64_t version = window.body().version;
    EXPECT_FALSE(act("root/99", version, ui::interaction::Press{}));
    EXPECT_FALSE(act(idOf<ui::kind::TextField>(), version, ui::interaction::SetOn{true}));
    EXPECT_FALSE(act(idOf<ui::kind::Button>("Disabled quit"), version, ui::interaction::Press{}));
    EXPECT_EQ(session->quits, 0);
    EXPECT_FALSE(act(idOf<ui::kind::Button>("Cancel"), version, ui::interaction::SetOn{true}));
    EXPECT_EQ(session->cancels, 0);
    EXPECT_FALSE(log->messages().empty());
}

TEST_F(ServedWindowTest, AShortcutWithCtrlReachesTheEnabledButtonHoldingIt) {
    window.body();
    EXPECT_TRUE(window.receive(ui::KeyPress{"q", true, false, false}));
    EXPECT_EQ(session->quits, 1);
    EXPECT_FALSE(window.receive(ui::KeyPress{"q", false, false, false}));
    EXPECT_FALSE(window.receive(ui::KeyPress{"w", true, false, false}));
    EXPECT_EQ(session->quits, 1);
}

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
    window.allPagesClosed();
    EXPECT_EQ(host->rootEnvironment().scenePhase, ui::ScenePhase::background);
}

}  // namespace
}  // namespace tidewell::platform
