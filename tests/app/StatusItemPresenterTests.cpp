/*
 * Drives the menu-bar controller fixture and two late-timer fixtures to check when the status item
 * draws and what it shows. The first tests step a manual clock, deliver sessions and refresh, then
 * count the draws between steps. An unchanged display must cost nothing, and each passing second
 * must cost exactly one draw. LateTimerTest wraps the manual clock in a LateClock built from a
 * list of latenesses, then launches signed in with a countdown; its subclasses choose the
 * latenesses. Their tests check that ticks still land inside the second they stand for, and that
 * the status strip and the popover dial agree in every frame.
 */
#include "app/shell/StatusItemPresenter.h"

#include "app/MenuBarControllerFixture.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
using testing::startOfTest;
using testing::validToken;

TEST_F(MenuBarControllerTest, TheStatusItemIsDrawnOnlyWhenItsDisplayChanges) {
    // Launching with no session leaves the item idle, so the first step draws nothing.
    launchSignedIn(std::nullopt);
    // Each step's draws are counted from the step before. With 1500s as the session's last value,
    // the title reads "25:00" at 0s and "4:05" at 1255s, since 1500 − 1255 = 245 seconds.
    const struct {
        const char* name;
        std::optional<FocusSession> session;
        platform::Clock::Duration now;
        std::size_t draws;
        StatusItemAppearance appearance;
    } steps[] = {
        {"idle again", std::nullopt, 0s, 0, {}},
        {"focus starts",
         session(FocusSessionState::focus, 0s, 1500s),
         0s,
         1,
         {std::nullopt, StatusItemTitle{"25:00", StatusItemTitleColor::label}, "Tidewell focus"}},
        {"a redelivered session", session(FocusSessionState::focus, 0s, 1500s), 0s, 0, {}},
        // The clock moves on through every second between, and the timer draws each one once.
        {"next second",
         session(FocusSessionState::focus, 0s, 1500s),
         1255s,
         1255,
         {std::nullopt, StatusItemTitle{"4:05", StatusItemTitleColor::label}, "Tidewell focus"}},
        {"same text, now a break",
         session(FocusSessionState::breakSession, 0s, 1500s),
         1255s,
         1,
         {std::nullopt, StatusItemTitle{"4:05", StatusItemTitleColor::systemGreen}, "Tidewell break"}},
        {"break over, state unchanged",
         session(FocusSessionState::breakSession, 0s, 1500s),
         1500s,
         245,
         {StatusItemImage{"MenuBarIcon", "brain", "Tidewell"}, std::nullopt, "Tidewell"}},
        {"focus past its end", session(FocusSessionState::focus, 0s, 1500s), 1600s, 0, {}},
    };
    for (const auto& step : steps) {
        const auto before = components.statusItem->drawCount;
        clock.setNow(startOfTest + step.now);
        deliverSession(step.session);
        controller().refresh(at(step.now));
        // Running on from 1255s to 1500s draws 245 times, one per second, and the last draw shows
        // the icon. A focus session already past its end leaves the icon in place and draws
        // nothing.
        EXPECT_EQ(components.statusItem->drawCount - before, step.draws) << step.name;
        // The appearance is compared only when something was drawn; steps with no draw leave their
        // appearance empty.
        if (step.draws > 0) {
            EXPECT_EQ(shown(), step.appearance) << step.name;
        }
    }
}

TEST_F(MenuBarControllerTest, TheTimerRedrawsOncePerSecondAndTheBreakEndsAtItsEnd) {
    // A three-second break starts at "0:03" with its takeover presented.
    launchSignedIn(session(FocusSessionState::breakSession, 0s, 3s));
    ASSERT_EQ(shown().title, (StatusItemTitle{"0:03", StatusItemTitleColor::systemGreen}));
    ASSERT_TRUE(controller().breakTakeoverController()->presentedSession());
    const auto draws = components.statusItem->drawCount;

    advance(1s);
    advance(1s);
    EXPECT_EQ(shown().title->text, "0:01");
    advance(1s);

    // Three one-second advances give three draws. The third, at the break's end, already shows the
    // plain tooltip and has dismissed the takeover, without waiting for a further tick.
    EXPECT_EQ(components.statusItem->drawCount, draws + 3);
    EXPECT_EQ(shown().toolTip, "Tidewell");
    EXPECT_FALSE(controller().breakTakeoverController()->presentedSession());
}

TEST_F(MenuBarControllerTest, APreviewChangesOnlyTheStatusItem) {
    launchSignedIn(session(FocusSessionState::idle, 0s, 0s, {}));
    const auto websiteCalls = components.websiteController->applied.size();
    components.focus->showPreview(FocusSessionPreviewKind::breakSession, 5s, at(0s));
    // The preview reaches the status item only after the main actor runs its queued work.
    mainActor.runUntilIdle();

    EXPECT_EQ(shown().toolTip, "Tidewell break");
    EXPECT_FALSE(controller().breakTakeoverController()->presentedSession());
    // A preview leaves the website controller's list of applied calls at the size it had before.
    EXPECT_EQ(components.websiteController->applied.size(), websiteCalls);
}

// The application on timers that fire late by `latenesses` in turn, signed in
// with a countdown that ends `end` after the start.
class LateTimerTest : public ::testing::Test {
protected:
    explicit LateTimerTest(std::vector<platform::Clock::Duration> latenesses) : clock{manual, std::move(latenesses)} {}

    void launchCountingDown(platform::Clock::Duration end) {
        testing::launchSignedIn(components, delegate, mainActor);
        // The countdown goes to the most recent session query, the one opened by the signed-in
        // launch.
        components.focusClient->sessionQueries.back()->deliver(
            testing::countdownSession(FocusSessionState::focus, end));
        mainActor.runUntilIdle();
    }
    void advance(platform::Clock::Duration duration) {
        // Time moves on the manual clock first, then the main actor runs whatever that move made
        // due.
        manual.advance(duration);
        mainActor.runUntilIdle();
    }

    // Members are built in declaration order, and the clock, the components and the delegate each
    // take members declared before them.
    platform::MainActor mainActor;
    platform::ManualClock manual{startOfTest};
    tidewell::testing::LateClock clock;
    testing::InMemoryAppComponents components{mainActor, clock};
    TidewellCommandCenter commandCenter;
    AppDelegate delegate{components, commandCenter, mainActor, clock};
};

// Timers late by amounts that change from one to the next, up to nearly a second.
class JitteryTimerTest : public LateTimerTest {
protected:
    JitteryTimerTest() : LateTimerTest({20ms, 3ms, 400ms, 0ms, 999ms, 1ms, 600ms}) {}
};

TEST_F(JitteryTimerTest, TicksLandOnWholeSecondsWithoutDriftAndTheTimerSkipsNoSecond) {
    const auto window = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    components.shownStatusItem = window;
    // The period ends a quarter second past a whole second, which the lateness crosses back and forth.
    launchCountingDown(1500s + 250ms);
    struct Draw {
        platform::Clock::TimePoint at;
        std::string title;
    };
    std::vector<Draw> draws;
    // Each appearance the window publishes is recorded with the manual clock's time and its title
    // text; the text is empty when only an icon shows.
    const auto drawn = window->appearance.publisher().sink([&](const StatusItemAppearance& appearance) {
        draws.push_back({manual.now(), appearance.title.value_or(StatusItemTitle{}).text});
    });
    // Anything recorded while subscribing is dropped, so the list holds only the draws caused by
    // the advance.
    draws.clear();

    constexpr int ticks = 900;
    advance(ticks * 1s + 500ms);

    // One draw a second, within the second it stands for, each showing the next second down.
    ASSERT_EQ(draws.size(), static_cast<std::size_t>(ticks));
    for (int second = 1; second <= ticks; ++second) {
        const Draw& draw = draws[second - 1];
        // Draw n must fall within [n, n+1) seconds after the start, so no tick drifts into the
        // next second however late it fired.
        ASSERT_GE(draw.at, startOfTest + second * 1s) << second;
        ASSERT_LT(draw.at, startOfTest + (second + 1) * 1s) << second;
        // With the end 0.25 s past 1500 s, draw 1 shows format(1499) and draw 900 shows
        // format(600): one second down per draw, none skipped.
        ASSERT_EQ(draw.title, MenuBarTimerDisplay::format(1500 - second)) << second;
    }
}

// Every timer 20 ms late, as on a busy machine: the page's timelines as much as the refresh.
class SlowTimerTest : public LateTimerTest {
protected:
    SlowTimerTest() : LateTimerTest({20ms}) {}
};

TEST_F(SlowTimerTest, EveryFrameShowsTheSameSecondInTheStripAndTheDial) {
    const auto window = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    components.shownStatusItem = window;
    components.shownPopover = window;
    // The popover content is a FocusTab built on the focus session store the app passes in, so the
    // dial reads the same sessions as the strip.
    components.makePopoverContent = [this](const PopoverContentInputs& inputs) {
        return testing::FocusTab{AuthToken{validToken()}, inputs.stores.focusSessionStore, nullptr, mainActor, clock};
    };
    testing::launchSignedIn(components, delegate, mainActor);
    // The page is open from the start.
    const auto host = platform::ui::ViewHost::create(window->rootView(), mainActor, clock);
    std::vector<std::string> frames;
    // Runs after every render. It reads the strip's time text and looks in the popover for a text
    // with the same label, marking the frame when none matches.
    host->didRender = [&] {
        const platform::ui::Node& tree = host->tree();
        const platform::ui::Node* strip = tree.findIdentifier("tw-status-item");
        ASSERT_NE(strip, nullptr);
        const platform::ui::Node* stripText = strip->find<platform::ui::kind::Text>();
        // A strip without text, as before any countdown shows, records no frame.
        if (!stripText) return;
        const std::string stripTime = stripText->accessibilityLabel();
        const platform::ui::Node* panel = tree.findIdentifier("tw-popover");
        ASSERT_NE(panel, nullptr);
        const platform::ui::Node* dial = panel->find([&](const platform::ui::Node& node) {
            return node.is<platform::ui::kind::Text>() && node.accessibilityLabel() == stripTime;
        });
        frames.push_back(stripTime + (dial ? "" : " (the dial differs)"));
    };
    // Renders once before the session arrives, so the frames that follow come from changes.
    host->tree();
    // The period ends 10 ms past a whole second, inside the timers' lateness.
    components.focusClient->sessionQueries.back()->deliver(
        testing::countdownSession(FocusSessionState::focus, 1500s + 10ms));
    mainActor.runUntilIdle();

    auto& selections = *delegate.menuBarController()->stores().appBlockingSelectionStore;
    for (int second = 1; second <= 120; ++second) {
        advance(500ms);
        // A change between ticks runs the refresh again, mid-second.
        if (second % 10 == 0) {
            // Each tenth second adds an app under a new identifier, so the selection store changes
            // and the refresh runs again between two ticks.
            ASSERT_TRUE(selections.add(MenuBarControllerTest::app("org.example.App" + std::to_string(second)), "deep"));
            mainActor.runUntilIdle();
        }
        advance(500ms);
    }
    advance(500ms);

    ASSERT_GE(frames.size(), 120u);
    for (const std::string& frame : frames) EXPECT_FALSE(frame.ends_with("(the dial differs)")) << frame;
    // "23:00" is 1380 seconds, 120 below the 1500 the period began with.
    EXPECT_EQ(frames.back(), "23:00");
}

}  // namespace
}  // namespace tidewell::app
