/*
 * Unit tests of the focus-session store over the in-memory client on a manual clock, plus a table
 * test of the error-detail text. Each test calls the store directly, feeds results or failures
 * through the recorded queries, and calls settle() so the main actor handles what the callbacks
 * queued. Together they cover observation generations, creating a session when none exists, the
 * single delayed resubscribe after failures, previews that stand in for the session for a while,
 * and that every assignment announces a change.
 */
#include "focus/ErrorReport.h"
#include "focus/FocusSessionStore.h"
#include "focus/MenuBarTimerDisplay.h"
#include "focus/support/FocusSessionStoreFixture.h"
#include "sync/client/mobile/client_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tidewell::testing {
namespace {

using State = FocusSessionStore::State;
using StatsState = FocusSessionStore::FocusStatsState;

// Reports in the platform's Cocoa domain, as a framework error would.
struct CocoaError final : std::runtime_error, ReportableError {
    // The code and keys go into the report. The detail table below shows that a code of 0 prints
    // no domain or code lines, while 3 does.
    CocoaError(std::int64_t errorCode, std::vector<std::string> userInfoKeys)
        : std::runtime_error("cocoa failure"),
          code(errorCode),
          keys(std::move(userInfoKeys)) {}
    // Fields in order: type name, description, localized text, domain, code and keys. These match
    // the Type, Description, Localized, domain, code and key lines that errorDetail prints.
    ErrorReport errorReport() const override {
        return {"tidewell::CocoaError",
                "cocoa failure",
                "The operation couldn't be completed.",
                std::string(cocoaErrorDomain),
                code,
                keys};
    }
    std::int64_t code;
    std::vector<std::string> keys;
};

// Once queries are open, observe with the same token and no force does nothing. Forcing, or
// passing another token, cancels both queries, opens new ones and resets the state to loading.
TEST_F(FocusSessionStoreTest, ObservesOnceForTheSameTokenAndRestartsWhenForcedOrForAnotherToken) {
    store->observe(token, false);
    ASSERT_EQ(client->sessionQueries.size(), 1u);
    ASSERT_EQ(client->statsQueries.size(), 1u);
    EXPECT_EQ(*store->state, State::loading());
    EXPECT_EQ(*store->focusStatsState, StatsState::loading());

    // The result is applied only when settle runs the queued handling, so loaded shows after it.
    client->sessionQueries[0]->deliver(runningFocus());
    settle();
    store->observe(token, false);
    EXPECT_EQ(client->sessionQueries.size(), 1u);
    EXPECT_EQ(*store->state, State::loaded(runningFocus()));

    store->observe(token, true);
    EXPECT_EQ(client->sessionQueries.size(), 2u);
    EXPECT_TRUE(client->sessionQueries[0]->cancelled);
    EXPECT_TRUE(client->statsQueries[0]->cancelled);
    EXPECT_EQ(*store->state, State::loading());

    // Index 2 is the third pair opened: the original, the forced restart, and this one for
    // token-b.
    store->observe(AuthToken("token-b"), false);
    ASSERT_EQ(client->sessionQueries.size(), 3u);
    EXPECT_EQ(client->sessionQueries[2]->tokenRawValue, "token-b");
    EXPECT_EQ(client->statsQueries[2]->tokenRawValue, "token-b");
}

TEST_F(FocusSessionStoreTest, HandlesEachResultAfterTheCallbackAndDropsThoseOfOlderGenerations) {
    store->observe(token, false);
    auto oldSession = client->sessionQueries[0];
    auto oldStats = client->statsQueries[0];
    oldSession->deliver(runningFocus());
    EXPECT_EQ(*store->state, State::loading()) << "applied inside the callback";
    settle();
    EXPECT_EQ(*store->state, State::loaded(runningFocus()));

    // Queued before the restart, handled after it.
    oldSession->deliver(runningFocus("old"));
    store->observe(AuthToken("token-b"), false);
    oldSession->fail(failure());
    oldStats->deliver(FocusStats{.dailyMinutes = 5, .timezone = "UTC"});
    settle();
    // All three token-a results were dropped, so the restart's loading states remain.
    EXPECT_EQ(*store->state, State::loading());
    EXPECT_EQ(*store->focusStatsState, StatsState::loading());
    EXPECT_EQ(clock.pendingCount(), 0u) << "no re-subscribe for an old failure";

    // statsQueries[1] belongs to the token-b generation, so its result is applied.
    client->statsQueries[1]->deliver(FocusStats{.dailyMinutes = 7, .timezone = "UTC"});
    settle();
    EXPECT_EQ(*store->focusStatsState, StatsState::loaded(FocusStats{.dailyMinutes = 7, .timezone = "UTC"}));

    // After stopObserving, even a current query's result is dropped, and both states go back to
    // idle.
    store->stopObserving();
    client->sessionQueries[1]->deliver(runningFocus());
    settle();
    EXPECT_EQ(*store->state, State::idle());
    EXPECT_EQ(*store->focusStatsState, StatsState::idle());
}

TEST_F(FocusSessionStoreTest, CreatesAMissingSessionOncePerAnswerAndAgainAfterTheCreationEnded) {
    // hold() keeps mutations unanswered, so the creation is still under way when the query again
    // answers no session.
    client->mutations.hold();
    loadSession(std::nullopt);
    EXPECT_EQ(*store->state, State::loaded(std::nullopt));
    EXPECT_EQ(client->callNames(), std::vector<std::string>{"focus_sessions:createFocusSession"});

    client->sessionQueries[0]->deliver(std::nullopt);
    settle();
    EXPECT_EQ(client->calls.size(), 1u) << "a creation is under way";

    // Once the creation has ended, the next empty answer starts another one, making two calls.
    client->mutations.release();
    settle();
    client->sessionQueries[0]->deliver(std::nullopt);
    settle();
    EXPECT_EQ(client->calls.size(), 2u);
}

TEST_F(FocusSessionStoreTest, AFailedCreationShowsItsErrorAndResubscribesOnce) {
    client->mutations.failNext("focus_sessions:createFocusSession", failure());
    loadSession(std::nullopt);
    // The error text is the message, a blank line, then the error detail.
    EXPECT_EQ(*store->state,
              State::error(std::string(FocusSessionStore::createFailedMessage) + "\n\n" + runtimeErrorDetail));
    EXPECT_EQ(store->session(), std::nullopt);

    // The resubscribe waits the full 2s passed at create. At 1999ms nothing has reopened; at
    // 2000ms the session query reopens, the state is loading and no other timer is pending.
    clock.advance(1999ms);
    settle();
    EXPECT_EQ(client->sessionQueries.size(), 1u);
    clock.advance(1ms);
    settle();
    ASSERT_EQ(client->sessionQueries.size(), 2u);
    EXPECT_EQ(*store->state, State::loading());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(FocusSessionStoreTest, ACreationThatFailsAfterARestartLeavesTheNewGenerationAlone) {
    client->mutations.hold();
    client->mutations.failNext("focus_sessions:createFocusSession", failure());
    // The held creation fails only after the token-b restart, so it sets no error state and
    // schedules no resubscribe.
    loadSession(std::nullopt);
    store->observe(AuthToken("token-b"), false);
    client->mutations.release();
    settle();
    EXPECT_EQ(*store->state, State::loading());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(FocusSessionStoreTest, TwoFailuresWithinTheDelayResubscribeOnceAfterTheFirst) {
    store->observe(token, false);
    client->sessionQueries[0]->fail(failure());
    settle();
    // The second failure, 500ms later, joins the pending wait: one timer fires 2s after the first
    // failure (500ms + 1500ms) and reopens each query once.
    clock.advance(500ms);
    client->statsQueries[0]->fail(failure());
    settle();
    EXPECT_EQ(*store->state,
              State::error(std::string(FocusSessionStore::readFailedMessage) + "\n\n" + runtimeErrorDetail));
    EXPECT_EQ(*store->focusStatsState,
              StatsState::error(std::string(FocusSessionStore::statsReadFailedMessage) + "\n\n" + runtimeErrorDetail));
    EXPECT_EQ(clock.pendingCount(), 1u);

    clock.advance(1500ms);
    settle();
    EXPECT_EQ(client->sessionQueries.size(), 2u);
    EXPECT_EQ(client->statsQueries.size(), 2u);
    EXPECT_EQ(*store->state, State::loading());
}

TEST_F(FocusSessionStoreTest, SigningOutDuringTheWaitRestartsNothing) {
    store->observe(token, false);
    client->sessionQueries[0]->fail(failure());
    settle();
    // stopObserving drops the wait, so even 10s later no query has reopened and the state is idle.
    store->stopObserving();
    clock.advance(10s);
    settle();
    EXPECT_EQ(client->sessionQueries.size(), 1u);
    EXPECT_EQ(*store->state, State::idle());
}

TEST_F(FocusSessionStoreTest, AResubscribeForAnotherTokenIsDropped) {
    store->observe(token, false);
    client->sessionQueries[0]->fail(failure());
    settle();
    // Another token arrives with the wait already set: only the old token's
    // restart is dropped, the new queries stay.
    store->observe(AuthToken("token-b"), false);
    clock.advance(2s);
    settle();
    // Two session queries: the first one and token-b's. The old token's timer added none.
    EXPECT_EQ(client->sessionQueries.size(), 2u);
}

TEST_F(FocusSessionStoreTest, ForcedResubscribeClearsTheBusyFlagAndTheActionError) {
    loadSession(runningFocus());
    client->mutations.failNext("focus_sessions:startBreakSession", failure());
    // A failed action leaves an action error behind. The resubscribe that follows a read failure
    // clears it, its detail and the busy flag.
    EXPECT_FALSE(run(store->startBreak(token, 5)));
    ASSERT_TRUE(store->actionError->has_value());
    client->sessionQueries[0]->fail(failure());
    settle();
    clock.advance(2s);
    settle();
    EXPECT_EQ(*store->actionError, std::nullopt);
    EXPECT_EQ(*store->actionErrorDetail, std::nullopt);
    EXPECT_FALSE(*store->isPerformingAction);
}

TEST_F(FocusSessionStoreTest, APreviewShowsForItsDurationAndANewOneReplacesIt) {
    loadSession(runningFocus());
    const platform::Instant noon{43200s};
    store->showPreview(FocusSessionPreviewKind::focus, 5s, noon);
    ASSERT_TRUE(store->session().has_value());
    EXPECT_EQ(store->session()->id, "preview_focus");
    // At the instant it is shown, the focus preview displays a full 25:00 and the break preview a
    // full 5:00.
    EXPECT_EQ(MenuBarTimerDisplay::make(store->session(), noon),
              (MenuBarTimerDisplay{MenuBarTimerDisplay::Timer{"25:00", MenuBarTimerDisplay::Phase::focus}}));

    clock.advance(3s);
    settle();
    store->showPreview(FocusSessionPreviewKind::breakSession, 5s, noon + 3s);
    EXPECT_EQ(store->session()->id, "preview_break");
    EXPECT_EQ(MenuBarTimerDisplay::make(store->session(), noon + 3s),
              (MenuBarTimerDisplay{MenuBarTimerDisplay::Timer{"5:00", MenuBarTimerDisplay::Phase::breakSession}}));
    // The clock is at 7.999s. The first preview's end, due at 5s, has passed, but the break
    // preview shown at 3s lasts until 8s.
    clock.advance(4999ms);
    settle();
    EXPECT_EQ(store->session()->id, "preview_break") << "the first preview's end does not end the second";
    clock.advance(1ms);
    settle();
    // Once the preview ends, the loaded session shows again.
    EXPECT_EQ(store->session(), runningFocus());

    store->showPreview(FocusSessionPreviewKind::idle, 5s, noon);
    EXPECT_EQ(store->session(), (FocusSession{.id = "preview_idle", .state = FocusSessionState::idle}));
    // A forced observe restarts the queries but keeps the preview. stopObserving then clears both
    // and leaves no preview timer pending.
    store->observe(token, true);
    EXPECT_EQ(store->session()->id, "preview_idle") << "observe leaves a preview in place";
    store->stopObserving();
    EXPECT_EQ(store->session(), std::nullopt);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(FocusSessionStoreTest, AnnouncesEveryAssignmentEvenOfAnEqualValue) {
    int changes = 0;
    auto subscription = store->objectWillChange().sink([&](std::monostate) { ++changes; });
    // Assigning the value it already holds still fires objectWillChange once.
    store->timerSelection = *store->timerSelection;
    EXPECT_EQ(changes, 1);
}

TEST(ErrorDetailTest, ListsTheErrorsTypeTextsDomainCodeAndSortedKeys) {
    // Each case shows one rule: a code of 0 prints no domain or code lines; keys print sorted ({b,
    // a} gives a, b); a non-exception payload such as 42 reports its type and unknown error.
    const std::vector<std::pair<std::exception_ptr, std::string>> cases{
        {failure(), runtimeErrorDetail},
        {std::make_exception_ptr(CocoaError(0, {})),
         "Type: tidewell::CocoaError\nDescription: cocoa failure\nLocalized: The operation couldn't be completed."},
        {std::make_exception_ptr(CocoaError(0, {"b", "a"})),
         "Type: tidewell::CocoaError\nDescription: cocoa failure\nLocalized: The operation couldn't be completed.\n"
         "NSError userInfo keys: a, b"},
        {std::make_exception_ptr(CocoaError(3, {})),
         "Type: tidewell::CocoaError\nDescription: cocoa failure\nLocalized: The operation couldn't be completed.\n"
         "NSError domain: NSCocoaErrorDomain\nNSError code: 3"},
        {std::make_exception_ptr(tidewell::sync::ClientError::server("Server down")),
         "Type: tidewell::sync::ClientError\nDescription: ServerError(msg: \"Server down\")\n"
         "Localized: ServerError(msg: \"Server down\")\n"
         "NSError domain: tidewell::sync::ClientError\nNSError code: 2"},
        {std::make_exception_ptr(platform::DecodingError{platform::DecodingError::Kind::keyNotFound, "", "no _id"}),
         "Type: tidewell::platform::DecodingError\nDescription: " +
             platform::DecodingError{platform::DecodingError::Kind::keyNotFound, "", "no _id"}.description() +
             "\nLocalized: " +
             platform::DecodingError{platform::DecodingError::Kind::keyNotFound, "", "no _id"}.description() +
             "\nNSError domain: NSCocoaErrorDomain\nNSError code: 4865\nNSError userInfo keys: NSCodingPath, "
             "NSDebugDescription"},
        {std::make_exception_ptr(42),
         "Type: int\nDescription: unknown error\nLocalized: The operation couldn't be completed.\n"
         "NSError domain: int\nNSError code: 1"},
    };
    for (const auto& [error, detail] : cases) {
        EXPECT_EQ(errorDetail(error), detail);
        // messageWithDetail puts a blank line between the message and the detail.
        EXPECT_EQ(messageWithDetail("Message.", error), "Message.\n\n" + detail);
    }
}

}  // namespace
}  // namespace tidewell::testing
