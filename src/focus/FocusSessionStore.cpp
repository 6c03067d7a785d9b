/*
 * Keeps the account's focus session and focus stats live for one token and runs the timer actions
 * against the backend. `observe` opens both live queries, each tagged with a fresh random
 * generation id; results are posted back to the main actor and dropped when their id is no longer
 * current. A failed read, or a failed creation after an empty session answer, schedules a single
 * delayed forced re-observe. Actions go through `perform`, which allows one at a time and records
 * a user message and a technical detail on failure. While a preview session is set, it stands in
 * for the loaded session.
 */
#include "focus/FocusSessionStore.h"

#include "focus/ErrorReport.h"
#include "focus/FocusSessionAdvanceAction.h"
#include "platform/async/MainActorAssertion.h"
#include "sync/client/app/ErrorDescription.h"

#include <chrono>
#include <exception>
#include <utility>

namespace tidewell {

namespace {

using namespace std::chrono_literals;

// Builds a sample session relative to `now`: the focus preview began 65 seconds ago and ends 1500
// seconds (25 minutes) on, the break preview began 30 seconds ago and ends 300 seconds on.
FocusSession previewSession(FocusSessionPreviewKind kind, platform::Instant now) {
    switch (kind) {
        case FocusSessionPreviewKind::focus:
            return {.id = "preview_focus",
                    .state = FocusSessionState::focus,
                    .periodStartTime = now - 65s,
                    .periodEndTime = now + 1500s,
                    .timerMode = TimerMode::countdown};
        case FocusSessionPreviewKind::breakSession:
            return {.id = "preview_break",
                    .state = FocusSessionState::breakSession,
                    .periodStartTime = now - 30s,
                    .periodEndTime = now + 300s,
                    .timerMode = TimerMode::countdown};
        case FocusSessionPreviewKind::idle:
            break;
    }
    // Reached by `idle` and by any other value of the enum; this session carries no period times.
    return {.id = "preview_idle", .state = FocusSessionState::idle};
}

}  // namespace

FocusSessionStore::FocusSessionStore(std::shared_ptr<const FocusSessionClient> client,
                                     platform::Clock::Duration reconnectDelay, platform::MainActor& mainActor,
                                     platform::Clock& clock)
    : client_(std::move(client)),
      reconnectDelay_(reconnectDelay),
      mainActor_(mainActor),
      clock_(clock) {}

// The constructor is private so every store is owned by a `shared_ptr`, which `weak_from_this` and
// `shared_from_this` below depend on.
std::shared_ptr<FocusSessionStore> FocusSessionStore::create(std::shared_ptr<const FocusSessionClient> client,
                                                             platform::Clock::Duration reconnectDelay,
                                                             platform::MainActor& mainActor, platform::Clock& clock) {
    return std::shared_ptr<FocusSessionStore>(
        new FocusSessionStore(std::move(client), reconnectDelay, mainActor, clock));
}

void FocusSessionStore::observe(const AuthToken& token, bool force) {
    platform::assertOnMainActor();
    // A reconnect passes `force` so the same token is observed again even though an observation
    // object still exists.
    if (!force && observedTokenRawValue_ == token.rawValue && observation_) return;

    // Earlier queries, a pending reconnect and an in-flight creation are cancelled before the
    // state resets, so their late effects cannot land on the new generation.
    if (observation_) observation_->cancel();
    if (reconnectTask_) reconnectTask_->cancel();
    reconnectTask_.reset();
    if (createSessionTask_) createSessionTask_->cancel();
    createSessionTask_.reset();

    state = State::loading();
    focusStatsState = FocusStatsState::loading();
    isPerformingAction = false;
    actionError = std::nullopt;
    actionErrorDetail = std::nullopt;

    observedTokenRawValue_ = token.rawValue;
    // Clearing this lets the new generation create a session if its first answer is empty.
    creatingSessionObservationID_.reset();

    // New ids make every result still queued from the previous queries fail the id checks in the
    // two handlers.
    const platform::Uuid id = platform::Uuid::random();
    const platform::Uuid statsId = platform::Uuid::random();
    observationID_ = id;
    statsObservationID_ = statsId;

    observation_ =
        client_->observeFocusSession(token, resultHandler(id, token, &FocusSessionStore::handleFocusSessionUpdate));
    observeStats(token, statsId);
}

template <class Value>
ObservationHandler<std::optional<Value>> FocusSessionStore::resultHandler(platform::Uuid id, const AuthToken& token,
                                                                          ResultHandling<Value> handle) {
    // Each result is handled in a turn of its own, after the callback returned.
    return [weakStore = weak_from_this(), &mainActor = mainActor_, id, token,
            handle](ObservationResult<std::optional<Value>> result) {
        // Posting defers handling to a later main-actor turn; the weak capture drops the result if
        // the store has been destroyed by then.
        mainActor.post([weakStore, id, token, handle, result = std::move(result)] {
            if (auto store = weakStore.lock()) ((*store).*handle)(result, id, token);
        });
    };
}

void FocusSessionStore::handleFocusSessionUpdate(const ObservationResult<std::optional<FocusSession>>& result,
                                                 platform::Uuid id, const AuthToken& token) {
    platform::assertOnMainActor();
    // Results from a replaced or stopped generation are ignored.
    if (observationID_ != id) return;
    if (!result) {
        // The error state records whether the backend refused the token.
        state = State::error(messageWithDetail(readFailedMessage, result.error()), sync::isAuthRefusal(result.error()));
        scheduleReconnect(token);
        return;
    }
    state = State::loaded(*result);
    // The state is first set to loaded with no session, then creation starts for this generation.
    if (!*result) createSessionIfNeeded(token, id);
}

void FocusSessionStore::createSessionIfNeeded(const AuthToken& token, platform::Uuid id) {
    // A repeated empty answer in the same generation does not spawn a second creation while the
    // first is still marked.
    if (creatingSessionObservationID_ == id) return;
    creatingSessionObservationID_ = id;
    if (createSessionTask_) createSessionTask_->cancel();
    createSessionTask_.emplace();
    mainActor_.spawn(createSession(weak_from_this(), id, token, createSessionTask_->cancellationMark()));
}

boost::asio::awaitable<void> FocusSessionStore::createSession(std::weak_ptr<FocusSessionStore> weakStore,
                                                              platform::Uuid id, AuthToken token,
                                                              MainActorTask::CancellationMark cancelled) {
    // The store is locked only briefly and never held across the await; the client is taken only
    // while this generation is current and the task has not been cancelled.
    std::shared_ptr<const FocusSessionClient> client;
    if (auto store = weakStore.lock()) {
        if (store->observationID_ == id && !*cancelled) client = store->client_;
    } else {
        co_return;
    }
    if (client) {
        std::exception_ptr failure;
        try {
            co_await client->createFocusSession(token);
        } catch (...) {
            failure = std::current_exception();
        }
        // The store may have been destroyed while the creation call was suspended.
        auto store = weakStore.lock();
        if (!store) co_return;
        // The live query will not answer again after the empty answer, so a
        // failed creation is retried through the same re-subscribe as a failed read.
        if (failure && store->observationID_ == id) {
            store->state = State::error(messageWithDetail(createFailedMessage, failure), sync::isAuthRefusal(failure));
            store->scheduleReconnect(token);
        }
    }
    // The marker is cleared only if it still belongs to this generation, so a newer generation's
    // marker is left alone.
    if (auto store = weakStore.lock(); store && store->creatingSessionObservationID_ == id) {
        store->creatingSessionObservationID_.reset();
    }
}

void FocusSessionStore::scheduleReconnect(const AuthToken& token) {
    // At most one reconnect is pending; a session failure and a stats failure within the delay
    // share it.
    if (reconnectTask_) return;
    reconnectTask_ =
        MainActorTask::afterDelay(clock_, mainActor_, reconnectDelay_, [weakStore = weak_from_this(), token] {
            auto store = weakStore.lock();
            if (!store) return;
            // Reset before `observe`, which would otherwise cancel this running task's own handle.
            store->reconnectTask_.reset();
            // After `stopObserving` or a switch to another token, the raw value no longer matches
            // and nothing is re-observed.
            if (store->observedTokenRawValue_ == token.rawValue) store->observe(token, true);
        });
}

void FocusSessionStore::observeStats(const AuthToken& token, platform::Uuid id) {
    if (statsObservation_) statsObservation_->cancel();
    statsObservation_ =
        client_->observeFocusStats(token, resultHandler(id, token, &FocusSessionStore::handleFocusStatsUpdate));
}

void FocusSessionStore::handleFocusStatsUpdate(const ObservationResult<std::optional<FocusStats>>& result,
                                               platform::Uuid id, const AuthToken& token) {
    // Stale stats results are dropped the same way as session results.
    if (statsObservationID_ != id) return;
    if (!result) {
        // A stats failure also re-observes both queries, because the reconnect calls `observe`
        // with `force`.
        focusStatsState = FocusStatsState::error(messageWithDetail(statsReadFailedMessage, result.error()));
        scheduleReconnect(token);
        return;
    }
    focusStatsState = FocusStatsState::loaded(*result);
}

// Cancels and forgets every query and task; with the ids reset, results still queued compare
// unequal and are dropped. Ends with the preview cleared and both states idle.
void FocusSessionStore::stopObserving() {
    if (observation_) observation_->cancel();
    if (statsObservation_) statsObservation_->cancel();
    if (createSessionTask_) createSessionTask_->cancel();
    if (reconnectTask_) reconnectTask_->cancel();
    observation_.reset();
    statsObservation_.reset();
    observationID_.reset();
    statsObservationID_.reset();
    observedTokenRawValue_.reset();
    creatingSessionObservationID_.reset();
    createSessionTask_.reset();
    reconnectTask_.reset();
    isPerformingAction = false;
    actionError = std::nullopt;
    actionErrorDetail = std::nullopt;
    clearPreview();
    state = State::idle();
    focusStatsState = FocusStatsState::idle();
}

std::optional<FocusSession> FocusSessionStore::session() const {
    // The first dereference reads the published value; a set preview wins over whatever the live
    // query loaded.
    if (*previewSession) return *previewSession;
    if (const auto* loaded = std::get_if<State::Loaded>(&state->state)) return loaded->value;
    return std::nullopt;
}

void FocusSessionStore::showPreview(FocusSessionPreviewKind kind, platform::Clock::Duration duration,
                                    platform::Instant now) {
    // A new preview replaces the old one's timer, so only the latest preview's duration counts.
    if (previewTask_) previewTask_->cancel();
    previewSession = tidewell::previewSession(kind, now);
    previewTask_ = MainActorTask::afterDelay(clock_, mainActor_, duration, [weakStore = weak_from_this()] {
        auto store = weakStore.lock();
        if (!store) return;
        store->previewSession = std::nullopt;
        store->previewTask_.reset();
    });
}

void FocusSessionStore::clearPreview() {
    if (previewTask_) previewTask_->cancel();
    previewTask_.reset();
    previewSession = std::nullopt;
}

// `keepAlive` holds the store across suspensions. If an action is already running, the lazy
// `operation` is dropped without running and false comes back.
boost::asio::awaitable<bool> FocusSessionStore::perform(std::string message, boost::asio::awaitable<void> operation) {
    const auto keepAlive = shared_from_this();
    if (*isPerformingAction) co_return false;
    isPerformingAction = true;
    actionError = std::nullopt;
    actionErrorDetail = std::nullopt;
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a failure leaves a message behind; the return value is true just when the operation
    // finished without throwing.
    if (failure) {
        actionError = std::move(message);
        actionErrorDetail = errorDetail(failure);
    }
    isPerformingAction = false;
    co_return !failure;
}

// If the mode update throws, the start is never sent. Count-up sends only its limit and countdown
// only its duration; for example, countdown with 25 minutes sends no limit and 25.
boost::asio::awaitable<void> FocusSessionStore::startFocusOperation(AuthToken token, FocusSession session,
                                                                    TimerMode timerMode, int countUpLimitMinutes,
                                                                    int countDownDurationMinutes) {
    const auto keepAlive = shared_from_this();
    co_await client_->updateFocusSessionTimerMode(token, session.id, timerMode);
    if (timerMode == TimerMode::countUp) {
        co_await client_->startWorkSession(token, session.id, countUpLimitMinutes, std::nullopt);
    } else {
        co_await client_->startWorkSession(token, session.id, std::nullopt, countDownDurationMinutes);
    }
}

boost::asio::awaitable<bool> FocusSessionStore::updateSessionState(AuthToken token, std::string message,
                                                                   FocusSessionState sessionState,
                                                                   bool recordFocusEvent,
                                                                   std::optional<platform::Instant> periodEndTime) {
    const auto keepAlive = shared_from_this();
    // The id comes from `session()`, so while a preview shows, the preview's id is what goes to
    // the client.
    const std::optional<FocusSession> current = session();
    if (!current) co_return false;
    co_return co_await perform(std::move(message), client_->updateFocusSession(token, current->id, sessionState,
                                                                               recordFocusEvent, periodEndTime));
}

boost::asio::awaitable<bool> FocusSessionStore::stopFocus(AuthToken token, bool recordFocusEvent,
                                                          std::optional<platform::Instant> periodEndTime) {
    // Asks for the break state; what the backend stores arrives through the query.
    return updateSessionState(std::move(token), std::string(stopFocusFailedMessage), FocusSessionState::breakSession,
                              recordFocusEvent, periodEndTime);
}

boost::asio::awaitable<bool> FocusSessionStore::startBreak(AuthToken token, int durationMinutes) {
    const auto keepAlive = shared_from_this();
    const std::optional<FocusSession> current = session();
    if (!current) co_return false;
    co_return co_await perform(std::string(startBreakFailedMessage),
                               client_->startBreakSession(token, current->id, durationMinutes));
}

// Both this and `returnToFocusMode` ask for the idle state with no focus event; they differ only
// in the failure message.
boost::asio::awaitable<bool> FocusSessionStore::endBreak(AuthToken token) {
    return updateSessionState(std::move(token), std::string(endBreakFailedMessage), FocusSessionState::idle, false,
                              std::nullopt);
}

boost::asio::awaitable<bool> FocusSessionStore::returnToFocusMode(AuthToken token) {
    return updateSessionState(std::move(token), std::string(returnToFocusModeFailedMessage), FocusSessionState::idle,
                              false, std::nullopt);
}

boost::asio::awaitable<bool> FocusSessionStore::advance(AuthToken token, platform::Instant now) {
    const auto keepAlive = shared_from_this();
    // The selection is copied before any await, so changing the timer while the action runs does
    // not alter this action.
    const FocusSessionTimerSelection selection = *timerSelection;
    // With no session, or no action due at `now`, nothing is sent and false is returned.
    const std::optional<FocusSessionAdvanceAction> next = FocusSessionAdvanceAction::forSession(session(), now);
    if (!next) co_return false;
    using Action = FocusSessionAdvanceAction;
    if (const auto* complete = std::get_if<Action::CompleteFocus>(&next->action)) {
        // Completing focus records a focus event with the period end the action computed.
        co_return co_await stopFocus(token, true, complete->periodEndTime);
    }
    if (std::holds_alternative<Action::StartFocus>(next->action)) {
        const std::optional<FocusSession> current = session();
        if (!current) co_return false;
        co_return co_await perform(
            std::string(startFocusFailedMessage),
            startFocusOperation(token, *current, selection.timerMode, selection.countUpLimitMinutes,
                                selection.countDownDurationMinutes));
    }
    if (std::holds_alternative<Action::StartBreak>(next->action)) {
        co_return co_await startBreak(token, selection.breakDurationMinutes);
    }
    // Any other action ends the break.
    co_return co_await endBreak(token);
}

}  // namespace tidewell
