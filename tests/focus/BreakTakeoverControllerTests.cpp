/*
 * Tests BreakTakeoverController, which covers every screen with a panel showing a
 * BreakTakeoverView while a break runs, and the free function shouldShowBreakTakeover. The fixture
 * wires the controller to a MainActor, a ManualClock set to breakStart, an InMemoryScreenSet that
 * tests plug screens into and unplug from, and a PendingSkips whose operation the controller calls
 * to end a break and which tests answer by hand. present builds or updates panels at once, and
 * settle drains queued main-actor work. advance moves the clock and then drains, which is how the
 * delayed order-out after a fade is reached.
 */
#include "focus/BreakTakeoverController.h"
#include "focus/BreakTakeoverView.h"
#include "focus/support/PendingSkips.h"
#include "platform/appkit/HeadlessScreenSet.h"
#include "platform/ui/ViewHost.h"
#include "support/AsyncTesting.h"

#include "support/platform/appkit/InMemoryScreenSet.h"
#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>

namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;
using platform::InMemoryPanel;
using platform::Screen;
using platform::ui::Node;
using platform::ui::ViewHost;

// Three screens carry a number, and sidecar has none, so its panel is keyed by name. projector
// sits at a negative x to the left of the origin.
const Screen builtIn{1, "Built-in Retina Display", {{0, 0}, {1512, 982}}};
const Screen external{2, "LG UltraFine", {{1512, 0}, {2560, 1440}}};
const Screen projector{3, "Epson Projector", {{-1920, 0}, {1920, 1080}}};
const Screen sidecar{std::nullopt, "Sidecar Display", {{0, 982}, {1366, 1024}}};

// The break starts far from the clock's zero point. The manual clock starts there too, so a fresh
// view shows the full five minutes as "5:00".
const platform::Clock::TimePoint breakStart = platform::Clock::TimePoint{} + 1'000'000s;

// A five-minute countdown break with blocking on. The id parameter lets a test present the preview
// session.
FocusSession breakSession(std::string id = "session-1") {
    return {.id = std::move(id),
            .state = FocusSessionState::breakSession,
            .periodStartTime = platform::Instant(breakStart),
            .periodEndTime = platform::Instant(breakStart + 300s),
            .blockingEnabled = true,
            .timerMode = TimerMode::countdown,
            .blocklistIds = {"work"}};
}

// The skip button of a takeover view, whatever it reads now.
const Node* skipButton(ViewHost& host) {
    // Pressing skip changes the label to the skipping title, so both titles are searched. The
    // result is null if neither appears.
    const Node& tree = host.tree();
    const Node* label = tree.findText(BreakTakeoverView::skipTitle);
    if (!label) label = tree.findText(BreakTakeoverView::skippingTitle);
    return label ? label->enclosing<platform::ui::kind::Button>() : nullptr;
}

class BreakTakeoverControllerTest : public ::testing::Test {
protected:
    void settle() { mainActor.runUntilIdle(); }
    void advance(platform::Clock::Duration duration) {
        clock.advance(duration);
        settle();
    }

    std::shared_ptr<InMemoryPanel> panelOn(const Screen& screen) const {
        // The panel is looked up by the screen's key, and the cast yields null if the controller
        // holds a panel of another type.
        return std::dynamic_pointer_cast<InMemoryPanel>(controller->panel(platform::screenKey(screen)));
    }
    std::shared_ptr<ViewHost> viewOn(const Screen& screen) const { return panelOn(screen)->content(); }

    platform::MainActor mainActor;
    platform::ManualClock clock{breakStart};
    std::shared_ptr<platform::InMemoryScreenSet> screens = std::make_shared<platform::InMemoryScreenSet>();
    // skips must be declared before controller, because members are initialised in declaration
    // order and the controller's initialiser takes skips.operation().
    PendingSkips skips{mainActor};
    std::shared_ptr<BreakTakeoverController> controller =
        BreakTakeoverController::create(mainActor, clock, screens, skips.operation());
};

TEST(ShouldShowBreakTakeover, OnlyABreakWhoseEndIsSetAndStillAhead) {
    const platform::Instant now(breakStart + 10s);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto withEnd = [](std::optional<platform::Instant> end) {
        FocusSession session = breakSession();
        session.periodEndTime = end;
        return session;
    };
    const auto inState = [](FocusSessionState state) {
        FocusSession session = breakSession();
        session.state = state;
        return session;
    };
    FocusSession withoutStart = breakSession();
    withoutStart.periodStartTime.reset();
    struct Case {
        const char* name;
        std::optional<FocusSession> session;
        bool shown;
    };
    // Only a break whose end is set and strictly after now is shown. An end exactly now, a past
    // end, a NaN end, another state or no session all give false, while a missing start does not
    // matter.
    const Case cases[] = {
        {"running break", breakSession(), true},
        {"break without a start", withoutStart, true},
        {"end one second ahead", withEnd(now + 1s), true},
        {"end exactly now", withEnd(now), false},
        {"end passed", withEnd(now - 1s), false},
        {"no end", withEnd(std::nullopt), false},
        {"end not a number", withEnd(platform::Instant(std::chrono::duration<double>(nan))), false},
        {"focus", inState(FocusSessionState::focus), false},
        {"idle", inState(FocusSessionState::idle), false},
        {"no session", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(shouldShowBreakTakeover(c.session, now), c.shown) << c.name;
}

TEST_F(BreakTakeoverControllerTest, CoversEveryScreenWithAScreenSaverLevelPanelOfItsFrame) {
    screens->plug(builtIn);
    screens->plug(external);
    controller->present(breakSession());
    settle();

    ASSERT_EQ(controller->panelCount(), 2u);
    for (const Screen& screen : {builtIn, external}) {
        const auto panel = panelOn(screen);
        ASSERT_NE(panel, nullptr) << screen.localizedName;
        EXPECT_EQ(panel->frame(), screen.frame);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->alphaValue(), 1);
        // The whole panel configuration is compared at once, so a change to any one field fails
        // here.
        EXPECT_EQ(panel->configuration(), (platform::PanelConfiguration{
                                              .isOpaque = false,
                                              .hasClearBackground = true,
                                              .hasShadow = false,
                                              .level = 1000,
                                              .collectionBehavior = 0x151,
                                              .isMovable = false,
                                              .hidesOnDeactivate = false,
                                              .animationBehavior = platform::WindowAnimationBehavior::none,
                                          }));
        // The view fills the panel and counts down the break it was given.
        const Node& tree = panel->content()->tree();
        // The view's geometry reader gets the screen's size, so the takeover fills the panel.
        EXPECT_EQ(tree.find<platform::ui::kind::GeometryReader>()->as<platform::ui::kind::GeometryReader>()->size,
                  screen.frame.size);
        EXPECT_NE(tree.findText(BreakTakeoverView::title), nullptr);
        EXPECT_NE(tree.findText("5:00"), nullptr);
    }
    // With two screens, one present gives two activations. Later tests show re-presenting over
    // visible panels adds none.
    EXPECT_EQ(screens->activationCount(), 2);
    EXPECT_EQ(controller->presentedSession(), breakSession());
}

TEST_F(BreakTakeoverControllerTest, AScreenWithoutANumberIsCoveredUnderItsName) {
    screens->plug(sidecar);
    controller->present(breakSession());
    // No settle is needed, since present creates the panel before returning.
    ASSERT_NE(controller->panel("Sidecar Display"), nullptr);
    EXPECT_TRUE(controller->panel("Sidecar Display")->isVisible());
    // A numbered screen's key is its number as a string.
    EXPECT_EQ(platform::screenKey(builtIn), "1");
}

TEST_F(BreakTakeoverControllerTest, FollowsScreensUnpluggedAndPluggedInDuringABreak) {
    screens->plug(builtIn);
    screens->plug(external);
    controller->present(breakSession());
    const auto builtInView = viewOn(builtIn);
    const auto externalPanel = panelOn(external);

    // An unplugged screen only drops out at the next present, which hides its panel and stops
    // counting it.
    screens->unplug("2");
    controller->present(breakSession());
    EXPECT_FALSE(externalPanel->isVisible());
    EXPECT_EQ(controller->panel("2"), nullptr);
    EXPECT_EQ(controller->panelCount(), 1u);

    screens->plug(projector);
    // The clock moves 2 seconds without draining, so the projector's new view reads "4:58"
    // straight from the clock.
    clock.advance(2s);
    controller->present(breakSession());
    ASSERT_NE(panelOn(projector), nullptr);
    EXPECT_TRUE(panelOn(projector)->isVisible());
    EXPECT_EQ(panelOn(projector)->frame(), projector.frame);
    EXPECT_NE(panelOn(projector)->content()->tree().findText("4:58"), nullptr);
    EXPECT_EQ(viewOn(builtIn), builtInView) << "the other screens keep their views";
    // The built-in panel, already up, is not brought to the front again when another screen joins.
    EXPECT_EQ(panelOn(builtIn)->orderFrontCount(), 1);

    // The last screen gone: nothing is covered, but the session is still recorded.
    screens->unplug("1");
    screens->unplug("3");
    controller->present(breakSession());
    EXPECT_EQ(controller->panelCount(), 0u);
    EXPECT_EQ(controller->presentedSession(), breakSession());
}

TEST_F(BreakTakeoverControllerTest, AnEqualSessionKeepsEveryViewAndADifferentOneRebuildsThemAll) {
    screens->plug(builtIn);
    screens->plug(external);
    controller->present(breakSession());
    const auto builtInView = viewOn(builtIn);
    const auto externalView = viewOn(external);

    // Re-presenting an equal session each second leaves every view in place. The kept view still
    // reads the clock and counts down to "4:57".
    for (int second = 1; second <= 3; ++second) {
        advance(1s);
        controller->present(breakSession());
    }
    EXPECT_EQ(viewOn(builtIn), builtInView);
    EXPECT_EQ(viewOn(external), externalView);
    EXPECT_NE(builtInView->tree().findText("4:57"), nullptr) << "the kept view counts on";

    // A session that differs only in its blocklist ids is enough to rebuild every view.
    FocusSession otherBlocklists = breakSession();
    otherBlocklists.blocklistIds = {"work", "social"};
    controller->present(otherBlocklists);
    EXPECT_NE(viewOn(builtIn), builtInView);
    EXPECT_NE(viewOn(external), externalView);
    for (const Screen& screen : {builtIn, external}) {
        EXPECT_TRUE(panelOn(screen)->isVisible());
        EXPECT_EQ(panelOn(screen)->orderFrontCount(), 1) << "already visible panels are not shown again";
    }
    EXPECT_EQ(screens->activationCount(), 2);
}

TEST_F(BreakTakeoverControllerTest, DismissFadesVisiblePanelsOutAndOrdersThemOutAQuarterSecondLater) {
    screens->plug(builtIn);
    controller->present(breakSession());
    const auto panel = panelOn(builtIn);
    const auto firstView = panel->content();

    // dismiss clears the presented session at once and starts one fade to alpha 0 over 0.25
    // seconds. The panel stays visible until exactly 250 milliseconds have passed.
    controller->dismiss();
    EXPECT_EQ(controller->presentedSession(), std::nullopt);
    EXPECT_EQ(panel->alphaAnimations(), (std::vector<InMemoryPanel::AlphaAnimation>{{0, 0.25}}));
    advance(249ms);
    EXPECT_TRUE(panel->isVisible());
    advance(1ms);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->panel("1"), panel) << "the panel is kept for the next break";

    // The same session again is shown in a new view, since dismissing forgot it.
    controller->present(breakSession());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 1);
    EXPECT_NE(panel->content(), firstView);
    // Bringing the hidden panel up again counts as a second activation, although there is only one
    // screen.
    EXPECT_EQ(screens->activationCount(), 2);
}

TEST_F(BreakTakeoverControllerTest, DismissingEverySecondWithNothingShownChangesOnlyItsFields) {
    screens->plug(builtIn);
    // Dismissing with no panel up only clears isPreviewing and creates nothing.
    controller->isPreviewing = true;
    controller->dismiss();
    EXPECT_FALSE(controller->isPreviewing);
    EXPECT_EQ(controller->panelCount(), 0u);

    controller->present(breakSession());
    const auto panel = panelOn(builtIn);
    // Repeated dismisses during and after the fade leave that single fade alone, and the panel
    // ends up hidden.
    for (int second = 0; second < 4; ++second) {
        controller->dismiss();
        advance(1s);
    }
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->alphaAnimations().size(), 1u) << "one fade, never restarted";
}

TEST_F(BreakTakeoverControllerTest, APresentDuringTheFadeOutKeepsThePanelUpAtFullOpacity) {
    screens->plug(builtIn);
    controller->present(breakSession());
    const auto panel = panelOn(builtIn);

    controller->dismiss();
    controller->dismiss();  // a second notice within the fade
    advance(100ms);
    // Presenting 100 milliseconds into the fade restores full opacity and keeps the panel up,
    // without ordering it front again.
    controller->present(breakSession());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->alphaValue(), 1);

    // One second later is past the 250-millisecond mark, so any order-out left over from the fade
    // would have run by now.
    advance(1s);
    EXPECT_TRUE(panel->isVisible()) << "the fade's order-out must not hide the panel mid-break";
    EXPECT_EQ(panel->alphaValue(), 1);
    EXPECT_EQ(panel->orderFrontCount(), 1);
}

TEST_F(BreakTakeoverControllerTest, WithoutAWindowSystemPresentCoversNothingAndRecordsTheSession) {
    // A headless screen set has no screens, so no panels appear. The session is still recorded by
    // present and cleared by dismiss.
    const auto headless = BreakTakeoverController::create(
        mainActor, clock, std::make_shared<platform::HeadlessScreenSet>(), skips.operation());
    headless->present(breakSession());
    EXPECT_EQ(headless->panelCount(), 0u);
    EXPECT_EQ(headless->presentedSession(), breakSession());
    headless->dismiss();
    EXPECT_EQ(headless->presentedSession(), std::nullopt);
}

TEST_F(BreakTakeoverControllerTest, SkippingAPreviewOnlyDismissesIt) {
    screens->plug(builtIn);
    // The preview session's id and the isPreviewing flag mark this break as a preview.
    controller->isPreviewing = true;
    controller->present(breakSession("break-takeover-preview"));
    const auto view = viewOn(builtIn);

    // Skipping a preview never calls the skip operation. It clears isPreviewing and the presented
    // session, shows the skipping title, and the panel hides once the 250-millisecond fade ends.
    ASSERT_TRUE(view->press(*skipButton(*view)));
    settle();
    EXPECT_EQ(skips.calls(), 0);
    EXPECT_FALSE(controller->isPreviewing);
    EXPECT_EQ(controller->presentedSession(), std::nullopt);
    EXPECT_NE(view->tree().findText(BreakTakeoverView::skippingTitle), nullptr);
    advance(250ms);
    EXPECT_FALSE(panelOn(builtIn)->isVisible());

    controller->isPreviewing = true;
    // start runs skipBreak on the main actor's context. For a preview it finishes after one drain
    // and returns true without calling the operation.
    auto skipped = start(mainActor.context(), controller->skipBreak());
    settle();
    ASSERT_TRUE(skipped.done());
    EXPECT_TRUE(skipped.result());
    EXPECT_EQ(skips.calls(), 0);
}

TEST_F(BreakTakeoverControllerTest, SkippingARealBreakAnswersWhatEndingItAnsweredAndLeavesThePanelsUp) {
    screens->plug(builtIn);
    controller->present(breakSession());
    for (const bool ended : {false, true}) {
        // For a real break, skipBreak stays pending until PendingSkips is answered and then
        // returns that answer. The panels stay up with no fade, and the presented session is
        // unchanged.
        auto skipped = start(mainActor.context(), controller->skipBreak());
        settle();
        EXPECT_FALSE(skipped.done()) << "waits for the break to be ended";
        skips.answer(ended);
        ASSERT_TRUE(skipped.done());
        EXPECT_EQ(skipped.result(), ended);
        EXPECT_TRUE(panelOn(builtIn)->isVisible());
        EXPECT_TRUE(panelOn(builtIn)->alphaAnimations().empty());
        EXPECT_EQ(controller->presentedSession(), breakSession());
    }
    EXPECT_EQ(skips.calls(), 2);
}

TEST_F(BreakTakeoverControllerTest, AViewThatOutlivesItsControllerCannotSkip) {
    screens->plug(builtIn);
    controller->present(breakSession());
    const auto view = viewOn(builtIn);
    // Once the controller is released, its view's skip button presses without calling the
    // operation, and the label keeps the skip title.
    controller.reset();

    ASSERT_TRUE(view->press(*skipButton(*view)));
    settle();
    EXPECT_EQ(skips.calls(), 0);
    EXPECT_NE(view->tree().findText(BreakTakeoverView::skipTitle), nullptr);
}

}  // namespace
}  // namespace tidewell::testing
