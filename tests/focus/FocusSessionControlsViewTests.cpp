/*
 * Drives the focus tab's controls through a view host against an in-memory focus-session backend,
 * checking what each session state shows and what each press sends. The fixture sets a fake clock,
 * loads a session into the store, builds the tab and renders; tick, deliver and connectionIs each
 * change one input and render again, so every check reads a settled tree. Held mutations keep the
 * store busy, so tests can watch buttons disable and then come back after a release.
 * textsBuiltSince compares render versions and kept builds to show that a clock tick rebuilds only
 * the running dial.
 */
#include "focus/FocusSessionControlsView.h"
#include "focus/support/FocusSessionStoreFixture.h"
#include "focus/support/FocusTab.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tidewell::testing {
namespace {

using Call = InMemoryFocusSessionClient::Call;
using platform::ui::Node;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace kind = platform::ui::kind;
namespace ui = platform::ui;

// Seconds are counted from the Instant epoch, the same scale show() gives the clock. So
// sessionInSeconds(…, 100, 1600) is a period from 100 s to 1600 s.
platform::Instant instantAt(double seconds) {
    return platform::Instant(std::chrono::duration<double>(seconds));
}

// Builds the single session every test uses, id session-1. A missing start or end stays missing.
// The mode defaults to countdown unless the caller passes nullopt to test a session without one.
FocusSession sessionInSeconds(FocusSessionState state, std::optional<double> start, std::optional<double> end,
                              std::optional<TimerMode> mode = TimerMode::countdown) {
    return {.id = "session-1",
            .state = state,
            .periodStartTime = start.transform(instantAt),
            .periodEndTime = end.transform(instantAt),
            .timerMode = mode};
}

// The call sent when the session moves to the break state. record is false for Cancel and Stop
// focusing. It is true for Done focusing, which also carries the press time as the period's end.
Call stopCall(bool record, std::optional<platform::Instant> end = std::nullopt) {
    return {.name = "focus_sessions:updateFocusSession",
            .tokenRawValue = "token-a",
            .sessionId = "session-1",
            .sessionState = FocusSessionState::breakSession,
            .recordFocusEvent = record,
            .periodEndTime = end};
}

class FocusSessionControlsViewTest : public FocusSessionStoreTest {
protected:
    std::shared_ptr<DeploymentConnection> connection = std::make_shared<DeploymentConnection>();

    // Order matters: the clock is set and the session loaded before the host is created, so the
    // first build already sees both. Each call replaces host with a fresh tab.
    void show(const FocusSession& session, double nowSeconds) {
        clock.setNow(platform::Clock::TimePoint(
            std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(nowSeconds))));
        loadSession(session);
        host = ui::ViewHost::create(FocusTab{token, store, services, mainActor, clock, connection}, mainActor, clock);
        render();
    }
    // Builds once, runs settle(), then builds again, so changes made while settling reach the tree
    // the checks read.
    void render() {
        host->tree();
        settle();
        host->tree();
    }
    void tick(platform::Clock::Duration duration) {
        clock.advance(duration);
        render();
    }
    void deliver(const FocusSession& session) {
        // Answers the newest session query, the one the current tab subscribed to, then renders so
        // the new state shows.
        client->sessionQueries.back()->deliver(session);
        render();
    }

    // Another action, from outside the controls, that runs until the backend is released.
    void startHeldAction() {
        // Mutations are held before the spawn, so the store's endBreak cannot finish. The store
        // stays busy until client->mutations.release() and the caller's next render.
        client->mutations.hold();
        mainActor.spawn(
            [](std::shared_ptr<FocusSessionStore> busyStore, AuthToken signedIn) -> boost::asio::awaitable<void> {
                co_await busyStore->endBreak(signedIn);
            }(store, token));
    }

    // The live queries' connection: up, or being made again.
    void connectionIs(bool up) {
        // Reports the connection as up or down and renders, so the texts about waiting for the
        // server follow at once.
        connection->report(1, up);
        render();
    }

    const Node& tree() { return host->tree(); }
    bool shows(std::string_view text) { return tree().findText(text) != nullptr; }
    const Node* alert() { return tree().find<kind::Alert>(); }
    // The controls' button with this title; the alert's buttons are found through `alert()`.
    const Node* button(std::string_view title, const Node* within = nullptr) {
        // Searches the whole tree unless within is given, then climbs from the matching text to
        // its enclosing button. A title outside any button gives null.
        const Node* text = (within ? *within : tree()).findText(title);
        return text ? text->enclosing<kind::Button>() : nullptr;
    }
    bool press(std::string_view title, const Node* within = nullptr) {
        const Node* found = button(title, within);
        EXPECT_NE(found, nullptr) << "no button " << title;
        // A missing button fails the test but still returns false. The busy-store test also
        // expects false from host->press for the buttons of a busy store.
        const bool pressed = found && host->press(*found);
        render();
        return pressed;
    }
    // The title each button shows, in order.
    std::vector<std::string> buttonTitles() {
        std::vector<std::string> titles;
        // Buttons come in tree order. Each title is the accessibility label of its first Text or
        // Label, or empty when it has neither.
        for (const Node* node : tree().findAll([](const Node& candidate) { return candidate.is<kind::Button>(); })) {
            const Node* text = node->find(
                [](const Node& candidate) { return candidate.is<kind::Text>() || candidate.is<kind::Label>(); });
            titles.push_back(text ? text->accessibilityLabel() : "");
        }
        return titles;
    }
    // What the dial reads out: its detail, time and progress.
    std::string dial() {
        // The dial is found by an accessibility label that joins parts with ", " and ends in "
        // percent", e.g. "Focus running, 24:55, 0 percent". The first such node wins, and the
        // result is empty when no dial is shown, as while waiting for the backend.
        const Node* found = tree().find([](const Node& node) {
            const auto* label = node.modifier<ui::AccessibilityLabel>();
            return label && label->text.ends_with(" percent") && label->text.find(", ") != std::string::npos;
        });
        return found ? found->modifier<ui::AccessibilityLabel>()->text : "";
    }

    // The texts that the renders after `version` built again: those inside the
    // nodes rebuilt for the clock alone, except in the views kept as `before` had them.
    std::vector<std::string> textsBuiltSince(std::uint64_t version, const Node& before) {
        // Kept builds found in the tree before the tick. A rebuilt node that still carries one of
        // them was reused, so its texts are not counted.
        std::set<std::shared_ptr<const ui::KeptBuild>> kept;
        const auto collectKept = [&](auto& self, const Node& node) -> void {
            if (node.kept) kept.insert(node.kept);
            for (const Node& child : node.children) self(self, child);
            // Attached nodes are walked as well as children, so kept builds outside the child list
            // are found too.
            for (const Node* attached : node.attachedNodes()) self(self, *attached);
        };
        collectKept(collectKept, before);
        const auto rebuilt = host->rebuiltSince(version);
        // A null answer means the host rebuilt everything since that version. It becomes a marker
        // string, so any case expecting specific texts fails.
        if (!rebuilt) return {"(the whole tree)"};
        std::vector<std::string> texts;
        const auto collectTexts = [&](auto& self, const Node& node) -> void {
            // Stops at a kept subtree, because nothing in it was built again.
            if (node.kept && kept.contains(node.kept)) return;
            if (const auto* text = node.as<kind::Text>()) texts.push_back(text->text);
            if (const auto* label = node.as<kind::Label>()) texts.push_back(label->title);
            for (const Node& child : node.children) self(self, child);
            for (const Node* attached : node.attachedNodes()) self(self, *attached);
        };
        for (const Node* node : *rebuilt) collectTexts(collectTexts, *node);
        return texts;
    }

    std::shared_ptr<platform::InMemoryPasteboard> pasteboard = std::make_shared<platform::InMemoryPasteboard>();
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::shared_ptr<const ErrorDetailsServices> services =
        std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
            .pasteboard = pasteboard,
            .signInURL = platform::URL::fromString("https://tidewell.example/sign-in").value(),
            .openURL = [](const platform::URL&) {},
            .logger = platform::Logger("tests", "ErrorDetails", log),
        });
    std::shared_ptr<ui::ViewHost> host;
};

// Each case renders one session at one clock time. It checks the dial, the texts that must appear
// and the exact buttons in order.
TEST_F(FocusSessionControlsViewTest, EachSessionShowsItsStatesDialTextsAndButtons) {
    struct Case {
        std::string name;
        FocusSession session;
        double now;
        std::string dial;
        std::vector<std::string> texts;
        std::vector<std::string> buttons;
    };
    // For "focus just started" the period runs 100 to 1600 and now is 105, so 1495 s remain and
    // read 24:55. For the count-up at 820, 2280 s remain (38:00) and 720 of 3000 s have passed, 24
    // percent. A break 1600 to 1900 at 1660 has 240 s left (4:00) and is 60 of 300 s done, 20
    // percent.
    const Case cases[] = {
        {"idle",
         sessionInSeconds(FocusSessionState::idle, {}, {}, std::nullopt),
         100,
         "25 focus + 5 break, 25:00, 0 percent",
         {"30m", "25 focus \u00b7 5 break", "60m"},
         {"30m", "60m", "Start focus"}},
        {"focus just started",
         sessionInSeconds(FocusSessionState::focus, 100, 1600),
         105,
         "Focus running, 24:55, 0 percent",
         {},
         {"Cancel"}},
        {"count-up past ten minutes",
         sessionInSeconds(FocusSessionState::focus, 100, 3100, TimerMode::countUp),
         820,
         "Focus running, 38:00, 24 percent",
         {},
         {"Done focusing"}},
        {"focus past its end",
         sessionInSeconds(FocusSessionState::focus, 100, 1600),
         1600,
         "",
         {"Waiting for the timer to finish..."},
         {}},
        {"break offered",
         sessionInSeconds(FocusSessionState::breakSession, {}, {}),
         1600,
         "",
         {"Break ready", "5 min break"},
         {"Skip", "Start break"}},
        {"break running",
         sessionInSeconds(FocusSessionState::breakSession, 1600, 1900),
         1660,
         "Break running, 4:00, 20 percent",
         {},
         {"End break"}},
        {"break without a start",
         sessionInSeconds(FocusSessionState::breakSession, {}, 1900),
         1660,
         "Focus duration, 25:00, 0 percent",
         {},
         {"End break"}},
        // A period shorter than a second counts as one second long.
        {"break of half a second",
         sessionInSeconds(FocusSessionState::breakSession, 1600, 1600.5),
         1600.25,
         "Break running, 0:00, 25 percent",
         {},
         {"End break"}},
    };
    // show builds a new host for each case, and SCOPED_TRACE names the case that fails.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(testCase.session, testCase.now);
        EXPECT_EQ(dial(), testCase.dial);
        for (const auto& text : testCase.texts) EXPECT_TRUE(shows(text)) << text;
        EXPECT_EQ(buttonTitles(), testCase.buttons);
    }
}

// The session starts at 100 and now is 105. Elapsed 5 s shows Cancel, and elapsed 9 still does. At
// elapsed 10 the button becomes Stop focusing. 1490 s more reaches 1600, the period's end, where
// no button is left and the tab waits for the backend.
TEST_F(FocusSessionControlsViewTest, TicksCrossTheCancelWindowAndThePeriodsEndWithoutANewSession) {
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 105);
    EXPECT_EQ(buttonTitles(), std::vector<std::string>{"Cancel"});
    tick(4s);
    EXPECT_EQ(buttonTitles(), std::vector<std::string>{"Cancel"});
    // 1600 − 109 = 1491 s left, shown as 24:51.
    EXPECT_EQ(dial(), "Focus running, 24:51, 0 percent");
    tick(1s);
    EXPECT_EQ(buttonTitles(), std::vector<std::string>{"Stop focusing"});
    EXPECT_EQ(button("Stop focusing")->modifier<ui::Help>()->text, "Stop focusing");
    tick(1490s);
    EXPECT_TRUE(shows("Waiting for the timer to finish..."));
    EXPECT_THAT(buttonTitles(), IsEmpty());
}

TEST_F(FocusSessionControlsViewTest, WithoutAConnectionSaysWhatWaitsForItBesideThePartsOwnTexts) {
    // periodWaits belongs to a period that ended before the backend moved it on. changeWaits
    // belongs to a pending action. Neither shows merely because the connection is down.
    const std::string periodWaits = "Tidewell cannot reach its server. The timer moves on once it is back.";
    const std::string changeWaits =
        "Tidewell cannot reach its server. Your timer change is sent once it is back, while Tidewell keeps running.";

    // A period's end that the backend has not moved on yet.
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 1600);
    // Connected at the period's end: only the plain waiting text shows.
    EXPECT_FALSE(shows(periodWaits));
    connectionIs(false);
    EXPECT_TRUE(shows("Waiting for the timer to finish..."));
    EXPECT_TRUE(shows("Waiting for the connection"));
    EXPECT_TRUE(shows(periodWaits));
    connectionIs(true);
    EXPECT_TRUE(shows("Waiting for the timer to finish..."));
    EXPECT_FALSE(shows("Waiting for the connection"));

    // A running period: nothing waits until an action does.
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 105);
    connectionIs(false);
    EXPECT_FALSE(shows("Waiting for the connection"));
    // With the connection down, a held action adds changeWaits and disables the controls.
    startHeldAction();
    render();
    EXPECT_TRUE(shows(changeWaits));
    EXPECT_FALSE(button("Cancel")->environment.isEnabled);
    connectionIs(true);
    // Reconnecting hides changeWaits even though the action is still held. The button enables only
    // after the release and a render.
    EXPECT_FALSE(shows(changeWaits));
    client->mutations.release();
    render();
    EXPECT_TRUE(button("Cancel")->environment.isEnabled);
}

// Cancel at elapsed 5 sends the stop at once with record false and no alert. After 10 s the button
// is Stop focusing, which asks first. Keep focusing dismisses the alert and sends nothing.
// Confirming sends the same unrecorded stop.
TEST_F(FocusSessionControlsViewTest, CancelStopsAtOnceButStopFocusingAsksFirstAndTheQuestionOutlivesTicks) {
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 105);
    ASSERT_TRUE(press("Cancel"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_THAT(client->calls, ElementsAre(stopCall(false)));
    client->calls.clear();

    tick(10s);
    ASSERT_TRUE(press("Stop focusing"));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->as<kind::Alert>()->title, "Are you sure?");
    EXPECT_TRUE(shows("Your progress will reset and this focus time will not be saved."));
    // The alert has to survive the tick's rebuild of the dial.
    tick(3s);
    ASSERT_NE(alert(), nullptr);
    ASSERT_TRUE(press("Keep focusing", alert()));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_THAT(client->calls, IsEmpty());
    EXPECT_EQ(buttonTitles(), std::vector<std::string>{"Stop focusing"});

    ASSERT_TRUE(press("Stop focusing"));
    ASSERT_TRUE(press("Stop focusing", alert()));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_THAT(client->calls, ElementsAre(stopCall(false)));
}

// In every state that has buttons, a busy store disables each button that changes the session. The
// held endBreak stays the only call to reach the client.
TEST_F(FocusSessionControlsViewTest, WhileTheStoreIsBusyEveryButtonWaitsButTheConfirmationsStop) {
    const struct {
        FocusSession session;
        double now;
    } cases[] = {
        {sessionInSeconds(FocusSessionState::idle, {}, {}), 100},
        {sessionInSeconds(FocusSessionState::focus, 100, 1600), 105},
        {sessionInSeconds(FocusSessionState::focus, 100, 3100, TimerMode::countUp), 820},
        {sessionInSeconds(FocusSessionState::breakSession, {}, {}), 1600},
        {sessionInSeconds(FocusSessionState::breakSession, 1600, 1900), 1660},
    };
    for (const auto& testCase : cases) {
        show(testCase.session, testCase.now);
        startHeldAction();
        render();
        ASSERT_TRUE(*store->isPerformingAction);
        for (const auto& title : buttonTitles()) {
            // The picker only changes the local selection, so a busy store leaves it pressable and
            // it is skipped.
            if (title == "30m" || title == "60m") continue;
            EXPECT_FALSE(press(title)) << title;
        }
        client->mutations.release();
        render();
        // Only the held endBreak went through; none of the presses added a call.
        EXPECT_EQ(client->calls.size(), 1u);
        client->calls.clear();
    }

    // At 200 s, elapsed is 100, so the button asks first. The alert opens before the store becomes
    // busy. Its confirm button still presses and closes the alert, while the controls' own button
    // is disabled.
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 200);
    ASSERT_TRUE(press("Stop focusing"));
    startHeldAction();
    render();
    EXPECT_FALSE(tree().findText("Stop focusing")->enclosing<kind::Button>()->environment.isEnabled);
    EXPECT_TRUE(press("Stop focusing", alert()));
    EXPECT_EQ(alert(), nullptr);
    client->mutations.release();
    render();
    // The store turned the second action away.
    EXPECT_EQ(client->calls.size(), 1u);
}

// Choosing 60m changes the dial and the start button's accessibility label at once. The store's
// selection stays at its default until Start focus. Start then stores {countdown, 50, 50, 10},
// sends the timer-mode update, and starts a 50-minute work session with no count-up limit.
TEST_F(FocusSessionControlsViewTest, ThePickerChangesTheDialAtOnceAndTheStoreOnlyWhenFocusStarts) {
    show(sessionInSeconds(FocusSessionState::idle, {}, {}, std::nullopt), 100);
    EXPECT_EQ(tree().findAccessibilityLabel("Start 25 min focus, 5 min break")->enclosing<kind::Button>(),
              button("Start focus"));
    ASSERT_TRUE(press("60m"));
    EXPECT_EQ(dial(), "50 focus + 10 break, 50:00, 0 percent");
    EXPECT_NE(tree().findAccessibilityLabel("Start 50 min focus, 10 min break"), nullptr);
    EXPECT_EQ(*store->timerSelection, FocusSessionTimerSelection{});

    ASSERT_TRUE(press("Start focus"));
    EXPECT_EQ(*store->timerSelection, (FocusSessionTimerSelection{TimerMode::countdown, 50, 50, 10}));
    EXPECT_EQ(client->callNames(), (std::vector<std::string>{"focus_sessions:updateFocusSessionTimerMode",
                                                             "focus_sessions:startWorkSession"}));
    EXPECT_EQ(client->calls[0].timerMode, TimerMode::countdown);
    EXPECT_EQ(client->calls[1].countDownDurationMinutes, 50);
    EXPECT_EQ(client->calls[1].countUpLimitMinutes, std::nullopt);
}

TEST_F(FocusSessionControlsViewTest, TheSelectionIsLoadedFromTheStoreAndFollowsTheSessionsTimerMode) {
    // Counts as selected only when the button's traits are exactly isSelected, with no other
    // trait.
    const auto isSelected = [&](std::string_view option) {
        const auto* traits = button(option)->modifier<ui::AccessibilityTraits>();
        return traits && traits->traits == std::vector{ui::AccessibilityTrait::isSelected};
    };
    // A selection set before show is read by the new tab, so 60m is selected and the dial shows 50
    // minutes.
    store->timerSelection = FocusSessionTimerSelection{TimerMode::countdown, 50, 50, 10};
    show(sessionInSeconds(FocusSessionState::idle, {}, {}, std::nullopt), 100);
    EXPECT_TRUE(isSelected("60m"));
    EXPECT_FALSE(isSelected("30m"));
    EXPECT_EQ(dial(), "50 focus + 10 break, 50:00, 0 percent");

    // A count-up selection survives a session without a mode, shows in the
    // fallback dial, and a start still starts a countdown.
    host.reset();
    store->timerSelection = FocusSessionTimerSelection{TimerMode::countUp, 40, 25, 5};
    show(sessionInSeconds(FocusSessionState::breakSession, {}, 1900, std::nullopt), 1660);
    EXPECT_EQ(*store->timerSelection, (FocusSessionTimerSelection{TimerMode::countUp, 40, 25, 5}));
    // With a count-up selection, the fallback dial shows its first minutes value, 40, not the
    // countdown's 25.
    EXPECT_EQ(dial(), "Focus duration, 40:00, 0 percent");
    deliver(sessionInSeconds(FocusSessionState::idle, {}, {}, std::nullopt));
    ASSERT_TRUE(press("Start focus"));
    EXPECT_EQ(client->calls[0].timerMode, TimerMode::countdown);
    // The start replaces the count-up selection with a countdown one built from 25 and 5.
    EXPECT_EQ(*store->timerSelection, (FocusSessionTimerSelection{TimerMode::countdown, 25, 25, 5}));

    // The session's own mode wins when it changes, and its absence changes nothing.
    deliver(sessionInSeconds(FocusSessionState::focus, 100, 1600, TimerMode::countUp));
    // A delivered count-up mode overrides the stored countdown. The nullopt delivery after it
    // leaves the mode alone.
    EXPECT_EQ(store->timerSelection->timerMode, TimerMode::countUp);
    deliver(sessionInSeconds(FocusSessionState::focus, 100, 1600, std::nullopt));
    EXPECT_EQ(store->timerSelection->timerMode, TimerMode::countUp);
    deliver(sessionInSeconds(FocusSessionState::focus, 100, 1600, TimerMode::countdown));
    EXPECT_EQ(store->timerSelection->timerMode, TimerMode::countdown);
}

// The press comes 400 ms after show at 820, so the recorded end is 820.4 s, the press time, not
// the period's end at 3100.
TEST_F(FocusSessionControlsViewTest, DoneFocusingCompletesTheCountUpPeriodAtThePress) {
    show(sessionInSeconds(FocusSessionState::focus, 100, 3100, TimerMode::countUp), 820);
    clock.advance(400ms);
    ASSERT_TRUE(press("Done focusing"));
    EXPECT_THAT(client->calls, ElementsAre(stopCall(true, instantAt(820.4))));
}

// With a 10-minute break selected, Start break sends that length. Skip and End break both move the
// session to idle without recording focus.
TEST_F(FocusSessionControlsViewTest, TheBreakButtonsStartSkipAndEndTheBreakWithTheSelectedLength) {
    store->timerSelection = FocusSessionTimerSelection{TimerMode::countdown, 50, 50, 10};
    show(sessionInSeconds(FocusSessionState::breakSession, {}, {}), 1600);
    EXPECT_TRUE(shows("10 min break"));
    ASSERT_TRUE(press("Start break"));
    ASSERT_TRUE(press("Skip"));
    // Delivers a running break so End break appears. The Skip press before it acted on the offered
    // break.
    deliver(sessionInSeconds(FocusSessionState::breakSession, 1600, 2200));
    ASSERT_TRUE(press("End break"));
    ASSERT_EQ(client->calls.size(), 3u);
    EXPECT_EQ(client->calls[0].name, "focus_sessions:startBreakSession");
    EXPECT_EQ(client->calls[0].durationMinutes, 10);
    for (const Call& call : {client->calls[1], client->calls[2]}) {
        EXPECT_EQ(call.sessionState, FocusSessionState::idle);
        EXPECT_FALSE(call.recordFocusEvent);
    }
}

// One failed stop leaves an error under each session delivered later. This includes an ended focus
// and an offered or running break, each with its Report issue button.
TEST_F(FocusSessionControlsViewTest, TheLastActionErrorShowsUnderEveryState) {
    client->mutations.failNext("focus_sessions:updateFocusSession", failure());
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 105);
    ASSERT_TRUE(press("Cancel"));
    const FocusSession sessions[] = {
        sessionInSeconds(FocusSessionState::focus, 100, 1600),
        sessionInSeconds(FocusSessionState::focus, 100, 105),
        sessionInSeconds(FocusSessionState::idle, {}, {}),
        sessionInSeconds(FocusSessionState::breakSession, {}, {}),
        sessionInSeconds(FocusSessionState::breakSession, 100, 1900),
    };
    for (const auto& session : sessions) {
        deliver(session);
        const Node* title = tree().findText("Tidewell could not stop your focus timer.");
        ASSERT_NE(title, nullptr) << rawValue(session.state);
        EXPECT_NE(button("Report issue"), nullptr);
    }
    EXPECT_TRUE(shows("Error details"));
}

// A state that no tick can change asks for no render at all.
TEST_F(FocusSessionControlsViewTest, ATickBuildsAgainOnlyTheRunningDial) {
    const struct {
        std::string name;
        FocusSession session;
        double now;
        std::vector<std::string> builtAgain;
    } cases[] = {
        {"idle", sessionInSeconds(FocusSessionState::idle, {}, {}, std::nullopt), 100, {}},
        {"focus running", sessionInSeconds(FocusSessionState::focus, 100, 1600), 120, {"24:39", "Focus running"}},
        {"waiting for the backend", sessionInSeconds(FocusSessionState::focus, 100, 1600), 1700, {}},
        {"break offered", sessionInSeconds(FocusSessionState::breakSession, {}, {}), 1600, {}},
        {"break running",
         sessionInSeconds(FocusSessionState::breakSession, 1600, 1900),
         1660,
         {"3:59", "Break running"}},
    };
    for (const auto& testCase : cases) {
        // Once with the last action's error under the controls, which is kept too.
        for (const bool failed : {false, true}) {
            SCOPED_TRACE(testCase.name + (failed ? " with an error" : ""));
            show(testCase.session, testCase.now);
            if (failed) {
                store->actionError = "Tidewell could not stop your focus timer.";
                store->actionErrorDetail = "The backend refused the change.";
                render();
                ASSERT_TRUE(shows("Error details"));
            }
            // A copy of the tree from before the tick, so its kept builds can be compared with
            // what the tick rebuilt.
            const Node before = tree();
            const std::uint64_t version = host->renderVersion();
            tick(1s);
            EXPECT_EQ(textsBuiltSince(version, before), testCase.builtAgain);
            // The render version moves only when something was rebuilt, so for a state no tick
            // changes it must stay put.
            EXPECT_EQ(host->renderVersion() > version, !testCase.builtAgain.empty());
        }
    }
}

// A kept row must still update when its own inputs change. After a tick, the Stop focusing button
// still disables while the store is busy, and the picker still changes the dial, which a later
// tick leaves as chosen.
TEST_F(FocusSessionControlsViewTest, AKeptRowShowsAChangeOfWhatItShowsAtOnce) {
    show(sessionInSeconds(FocusSessionState::focus, 100, 1600), 120);
    tick(1s);
    startHeldAction();
    render();
    EXPECT_FALSE(button("Stop focusing")->environment.isEnabled);
    client->mutations.release();
    render();
    EXPECT_TRUE(button("Stop focusing")->environment.isEnabled);

    show(sessionInSeconds(FocusSessionState::idle, {}, {}, std::nullopt), 100);
    tick(1s);
    ASSERT_TRUE(press("60m"));
    EXPECT_EQ(dial(), "50 focus + 10 break, 50:00, 0 percent");
    EXPECT_NE(tree().findAccessibilityLabel("Start 50 min focus, 10 min break"), nullptr);
    tick(1s);
    EXPECT_EQ(dial(), "50 focus + 10 break, 50:00, 0 percent");
}

}  // namespace
}  // namespace tidewell::testing
