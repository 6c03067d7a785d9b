/*
 * Tests for FocusSessionStore's actions, each of which sends mutations through an in-memory focus
 * session client that records every call. The fixture's timer selection supplies the default
 * durations. Tests load or deliver a session, run an action to its boolean result and compare the
 * recorded calls with expected ones. They also check the action error, its detail and the busy
 * flag, which actions set and clear around their mutations.
 */
#include "focus/FocusSessionStore.h"
#include "focus/support/FocusSessionStoreFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace tidewell::testing {
namespace {

using Call = InMemoryFocusSessionClient::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixed instant used as the gesture time; session periods are placed relative to it.
const platform::Instant now{2000s};

// Every expected call uses token "token-a" and, unless a case overrides it, "session-1".
Call timerModeCall(TimerMode mode, std::string id = "session-1") {
    return {.name = "focus_sessions:updateFocusSessionTimerMode",
            .tokenRawValue = "token-a",
            .sessionId = std::move(id),
            .timerMode = mode};
}

Call updateCall(FocusSessionState state, bool record = false, std::optional<platform::Instant> end = std::nullopt,
                std::string id = "session-1") {
    return {.name = "focus_sessions:updateFocusSession",
            .tokenRawValue = "token-a",
            .sessionId = std::move(id),
            .sessionState = state,
            .recordFocusEvent = record,
            .periodEndTime = end};
}

FocusSession sessionIn(FocusSessionState state, std::optional<platform::Instant> start,
                       std::optional<platform::Instant> end, std::optional<TimerMode> mode = TimerMode::countdown) {
    return {.id = "session-1", .state = state, .periodStartTime = start, .periodEndTime = end, .timerMode = mode};
}

class FocusSessionActionsTest : public FocusSessionStoreTest {
protected:
    // These selection values are what actions fall back to: 50-minute countdown, 25-minute
    // count-up limit and 7-minute break.
    void SetUp() override {
        store->timerSelection = FocusSessionTimerSelection{.timerMode = TimerMode::countdown,
                                                           .countUpLimitMinutes = 25,
                                                           .countDownDurationMinutes = 50,
                                                           .breakDurationMinutes = 7};
    }
};

TEST_F(FocusSessionActionsTest, EachActionSendsItsMutationsWithTheirArguments) {
    using Action = std::function<boost::asio::awaitable<bool>(FocusSessionStore&)>;
    struct Case {
        std::string name;
        FocusSession session;
        Action action;
        std::vector<Call> calls;
    };
    const platform::Instant fractionalEnd{1.5s};
    // Advancing an idle session sets the timer mode first, then starts work with the selection's
    // 50 minutes. An explicit count-up start sends only its own 40-minute limit. A count-up focus
    // completes at the gesture time, while a countdown that has already ended completes at its own
    // end, now minus 0.25 s. Both record a focus event. A break with no period starts using the
    // selection's 7 minutes, and a running break goes back to idle.
    const std::vector<Case> cases{
        {"start countdown through advance",
         sessionIn(FocusSessionState::idle, std::nullopt, std::nullopt),
         [](FocusSessionStore& s) { return s.advance(AuthToken("token-a"), now); },
         {timerModeCall(TimerMode::countdown),
          {.name = "focus_sessions:startWorkSession",
           .tokenRawValue = "token-a",
           .sessionId = "session-1",
           .countDownDurationMinutes = 50}}},
        {"start count-up with the controls' own values",
         sessionIn(FocusSessionState::idle, std::nullopt, std::nullopt),
         [](FocusSessionStore& s) {
             return s.perform(std::string(FocusSessionStore::startFocusFailedMessage),
                              s.startFocusOperation(AuthToken("token-a"), *s.session(), TimerMode::countUp, 40, 50));
         },
         {timerModeCall(TimerMode::countUp),
          {.name = "focus_sessions:startWorkSession",
           .tokenRawValue = "token-a",
           .sessionId = "session-1",
           .countUpLimitMinutes = 40}}},
        {"stop from the controls",
         sessionIn(FocusSessionState::focus, now - 60s, now + 60s),
         [](FocusSessionStore& s) { return s.stopFocus(AuthToken("token-a"), false, std::nullopt); },
         {updateCall(FocusSessionState::breakSession)}},
        {"stop with a fractional end",
         sessionIn(FocusSessionState::focus, now - 60s, now + 60s),
         [&](FocusSessionStore& s) { return s.stopFocus(AuthToken("token-a"), true, fractionalEnd); },
         {updateCall(FocusSessionState::breakSession, true, fractionalEnd)}},
        {"advance completes a count-up period at the gesture",
         sessionIn(FocusSessionState::focus, now - 600s, now + 900s, TimerMode::countUp),
         [](FocusSessionStore& s) { return s.advance(AuthToken("token-a"), now); },
         {updateCall(FocusSessionState::breakSession, true, now)}},
        {"advance completes an ended period with its own end",
         sessionIn(FocusSessionState::focus, now - 1500s, now - 0.25s),
         [](FocusSessionStore& s) { return s.advance(AuthToken("token-a"), now); },
         {updateCall(FocusSessionState::breakSession, true, now - 0.25s)}},
        {"advance starts the offered break",
         sessionIn(FocusSessionState::breakSession, std::nullopt, std::nullopt),
         [](FocusSessionStore& s) { return s.advance(AuthToken("token-a"), now); },
         {{.name = "focus_sessions:startBreakSession",
           .tokenRawValue = "token-a",
           .sessionId = "session-1",
           .durationMinutes = 7}}},
        {"advance ends a running break",
         sessionIn(FocusSessionState::breakSession, now - 10s, now + 10s),
         [](FocusSessionStore& s) { return s.advance(AuthToken("token-a"), now); },
         {updateCall(FocusSessionState::idle)}},
        {"return to focus mode",
         sessionIn(FocusSessionState::breakSession, now - 10s, now + 10s),
         [](FocusSessionStore& s) { return s.returnToFocusMode(AuthToken("token-a")); },
         {updateCall(FocusSessionState::idle)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared and the session reloaded so each case sees only its own mutations.
        client->calls.clear();
        loadSession(c.session);
        EXPECT_TRUE(run(c.action(*store)));
        EXPECT_EQ(client->calls, c.calls);
        EXPECT_EQ(*store->actionError, std::nullopt);
    }
}

// A countdown with time left and a break ending exactly now give advance nothing to send, so it
// returns false with no error.
TEST_F(FocusSessionActionsTest, AdvanceWithNothingToDoSendsNothing) {
    loadSession(sessionIn(FocusSessionState::focus, now - 7200s, now + 60s));
    EXPECT_FALSE(run(store->advance(token, now)));
    loadSession(sessionIn(FocusSessionState::breakSession, now - 300s, now));
    EXPECT_FALSE(run(store->advance(token, now)));
    EXPECT_THAT(client->calls, IsEmpty());
    EXPECT_EQ(*store->actionError, std::nullopt);
}

// The start mutation is skipped once the timer-mode change fails. The user-facing message and the
// runtime detail are stored separately, and the busy flag is reset.
TEST_F(FocusSessionActionsTest, AFailedTimerModeChangeSendsNoStartAndKeepsMessageAndDetailApart) {
    loadSession(sessionIn(FocusSessionState::idle, std::nullopt, std::nullopt));
    client->mutations.failNext("focus_sessions:updateFocusSessionTimerMode", failure());
    EXPECT_FALSE(run(store->advance(token, now)));
    EXPECT_THAT(client->calls, ElementsAre(timerModeCall(TimerMode::countdown)));
    EXPECT_EQ(*store->actionError, "Tidewell could not start your focus timer.");
    EXPECT_EQ(*store->actionErrorDetail, runtimeErrorDetail);
    EXPECT_FALSE(*store->isPerformingAction);
    EXPECT_EQ(*store->state,
              FocusSessionStore::State::loaded(sessionIn(FocusSessionState::idle, std::nullopt, std::nullopt)))
        << "an action never touches the loaded session";
}

// Both mutations are armed to fail each round because startBreak sends startBreakSession while the
// others send updateFocusSession. The same focus session serves every case, since a failed action
// leaves the loaded session as it was.
TEST_F(FocusSessionActionsTest, EachFailureShowsItsActionsMessage) {
    const std::vector<std::pair<std::function<boost::asio::awaitable<bool>()>, std::string>> cases{
        {[&] { return store->stopFocus(token, false, std::nullopt); }, "Tidewell could not stop your focus timer."},
        {[&] { return store->startBreak(token, 5); }, "Tidewell could not start your break timer."},
        {[&] { return store->endBreak(token); }, "Tidewell could not end your break timer."},
        {[&] { return store->returnToFocusMode(token); }, "Tidewell could not return to focus mode."},
    };
    loadSession(sessionIn(FocusSessionState::focus, now - 60s, now + 60s));
    for (const auto& [action, message] : cases) {
        client->mutations.failNext("focus_sessions:updateFocusSession", failure());
        client->mutations.failNext("focus_sessions:startBreakSession", failure());
        EXPECT_FALSE(run(action()));
        EXPECT_EQ(*store->actionError, message);
        EXPECT_EQ(*store->actionErrorDetail, runtimeErrorDetail);
    }
}

// Observing without a delivered session leaves the store with no session, so these actions return
// false before sending anything.
TEST_F(FocusSessionActionsTest, WithoutASessionOrWhileBusyActionsRefuseSilently) {
    store->observe(token, false);
    EXPECT_FALSE(run(store->stopFocus(token, false, std::nullopt)));
    EXPECT_FALSE(run(store->advance(token, now)));
    EXPECT_THAT(client->calls, IsEmpty());

    client->sessionQueries[0]->deliver(sessionIn(FocusSessionState::focus, now - 60s, now + 60s));
    settle();
    client->mutations.failNext("focus_sessions:startBreakSession", failure());
    EXPECT_FALSE(run(store->startBreak(token, 5)));
    // Holding mutations keeps the stop in flight, so endBreak meets a busy store. The two recorded
    // calls are the failed startBreak and the held stop.
    client->mutations.hold();
    auto stopping = start(mainActor.context(), store->stopFocus(token, false, std::nullopt));
    settle();
    ASSERT_TRUE(*store->isPerformingAction);
    EXPECT_FALSE(run(store->endBreak(token)));
    EXPECT_EQ(client->calls.size(), 2u);
    client->mutations.release();
    settle();
    EXPECT_TRUE(stopping.result());
    EXPECT_FALSE(*store->isPerformingAction);
    // Starting the stop cleared the error that the failed startBreak had left.
    EXPECT_EQ(*store->actionError, std::nullopt) << "cleared when the stop started";
}

// A preview replaces the session the action acts on, and its identifier "preview_focus" reaches
// the client unchanged.
TEST_F(FocusSessionActionsTest, APreviewSessionsIdentifierIsSentAsItIs) {
    loadSession(sessionIn(FocusSessionState::idle, std::nullopt, std::nullopt));
    store->showPreview(FocusSessionPreviewKind::focus, 5s, now);
    EXPECT_TRUE(run(store->stopFocus(token, false, std::nullopt)));
    EXPECT_THAT(client->calls,
                ElementsAre(updateCall(FocusSessionState::breakSession, false, std::nullopt, "preview_focus")));
}

}  // namespace
}  // namespace tidewell::testing
