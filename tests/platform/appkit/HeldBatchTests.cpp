#include "platform/appkit/HeldBatch.h"

#include "platform/appkit/HeldScreen.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/async/MainActor.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

// What a page held while it was cut off, sent as it sends it once it connects again.
struct HeldWindow {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + std::chrono::hours(1000)};
    std::shared_ptr<HeldTimer> timer = std::make_shared<HeldTimer>();
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    std::shared_ptr<ui::ViewHost> host = ui::ViewHost::create(HeldScreen{timer}, mainActor, clock);
    ServedWindow window{host, "Tidewell", Logger("test", "page", log)};
    // The render the page showed when it was cut off, and its buttons' ids.
    std::uint64_t seen = 0;
    std::string longPreset;
    std::string start;
    std::string skip;

    HeldWindow() {
        host->observe(timer->onBreak.publisher());
        host->observe(timer->askingToQuit.publisher());
        seen = window.body().version;
        longPreset = idOf("60m");
        start = idOf("Start 25m");
        skip = idOf("Skip");
    }

    std::string idOf(std::string_view title) {
        const ui::Node* text = host->tree().findText(title);
        return text ? text->enclosing<ui::kind::Button>()->path : std::string();
    }
    bool press(std::string node, std::uint64_t batch) {
        return window.receive(PageInteraction{std::move(node), seen, ui::interaction::Press{}, 0, batch});
    }
    bool key(ui::KeyPress press, std::uint64_t batch) { return window.receive(PageKey{std::move(press), seen, batch}); }
    bool logged(std::string_view line) const {
        return std::ranges::any_of(log->messages(), [&](const std::string& message) { return message.contains(line); });
    }
    // A change the page did not make: the program's own, or another page's.
    void meanwhile(auto change) {
        change();
        mainActor.runUntilIdle();
        window.body();
    }
};

struct HeldBatchTest : ::testing::Test, HeldWindow {};

// The page saw "Start 25m"; its own held "60m" made it "Start 60m", which is what the user meant.
TEST_F(HeldBatchTest, AHeldPressGoesThroughWhereTheBatchsOwnEarlierPressChangedIt) {
    EXPECT_TRUE(press(longPreset, 1));
    EXPECT_TRUE(press(start, 1));
    EXPECT_EQ(timer->started, "60m");
}

// The page showed "Start 25m" for both presses: the second is not meant for the "Stop" the first put in its place.
TEST_F(HeldBatchTest, ARepeatedHeldPressIsNotMeantForWhatTheFirstMadeOfItsControl) {
    EXPECT_TRUE(press(start, 1));
    EXPECT_FALSE(press(start, 1));
    EXPECT_EQ(timer->started, "25m");
}

TEST(HeldBatchRefusalTest, AChangeMadeForAnotherReasonStillRefusesTheHeldAction) {
    struct Case {
        std::string name;
        std::function<void(HeldWindow&)> meanwhile;
        std::string pressed;
        std::uint64_t batch;
    };
    const std::vector<Case> cases{
        // A break began while the page was cut off: "Skip" became "End break".
        {"changed by the program", [](HeldWindow& shown) { shown.meanwhile([&] { shown.timer->onBreak = true; }); },
         "Skip", 1},
        // Another page chose the preset: this page's user never saw "Start 60m".
        {"changed by another page",
         [](HeldWindow& shown) {
             shown.window.receive(PageInteraction{shown.longPreset, shown.seen, ui::interaction::Press{}});
         },
         "Start 25m", 1},
        // An earlier batch of this page is not this one's doing.
        {"changed by an earlier batch", [](HeldWindow& shown) { shown.press(shown.longPreset, 1); }, "Start 25m", 2},
        // Without a batch the page showed what it acted on: nothing is let through.
        {"changed by a live press", [](HeldWindow& shown) { shown.press(shown.longPreset, 0); }, "Start 25m", 0},
    };
    for (const auto& [name, meanwhile, pressed, batch] : cases) {
        SCOPED_TRACE(name);
        HeldWindow shown;
        const std::string node = shown.idOf(pressed);
        meanwhile(shown);
        EXPECT_FALSE(shown.window.receive(PageInteraction{node, shown.seen, ui::interaction::Press{}, 0, batch}));
        EXPECT_EQ(shown.timer->started, "none");
        EXPECT_EQ(shown.timer->skips, 0);
        EXPECT_TRUE(shown.logged("Refused an interaction with a node that changed since the page showed it"));
    }
}

// Between the batch's own actions the program may change other things; only what it changed counts.
TEST_F(HeldBatchTest, AChangeElsewhereBetweenTheBatchsActionsDoesNotRefuseTheNext) {
    EXPECT_TRUE(press(longPreset, 1));
    meanwhile([&] { timer->onBreak = true; });
    EXPECT_TRUE(press(start, 1));
    EXPECT_EQ(timer->started, "60m");
    EXPECT_FALSE(press(skip, 1));
    EXPECT_EQ(timer->skips, 0);
}

TEST_F(HeldBatchTest, AHeldKeyNeverAnswersAnAlertThatCameAfterIt) {
    const ui::KeyPress escape{"Escape"};
    // A quit asked from elsewhere raised the alert while the page was cut off.
    meanwhile([&] { timer->askingToQuit = true; });
    EXPECT_FALSE(key(escape, 1));
    EXPECT_TRUE(timer->askingToQuit.value());
    EXPECT_EQ(timer->keeps, 0);
    EXPECT_TRUE(logged("Refused a key for what changed since the page showed it"));

    // The batch's own quit raised it: the Escape after it answers it.
    meanwhile([&] { timer->askingToQuit = false; });
    seen = window.body().version;
    EXPECT_TRUE(key({"q", true}, 3));
    EXPECT_TRUE(key(escape, 3));
    EXPECT_FALSE(timer->askingToQuit.value());
    EXPECT_EQ(timer->keeps, 1);

    // A key of a render the page cannot have seen is refused.
    EXPECT_FALSE(window.receive(PageKey{{"q", true}, window.body().version + 1}));
    EXPECT_FALSE(timer->askingToQuit.value());
}

}  // namespace
}  // namespace tidewell::platform
