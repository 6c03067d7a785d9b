#pragma once

#include "account/AuthToken.h"
#include "account/FocusSessionClient.h"
#include "account/FocusStats.h"
#include "blocking/records/FocusSession.h"
#include "focus/FocusSessionTimerSelection.h"
#include "focus/LiveQueryState.h"
#include "focus/MainActorTask.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/async/Uuid.h"
#include "platform/foundation/Instant.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

// Which preview session the debug panel shows.
enum class FocusSessionPreviewKind { focus, breakSession, idle };

// The account's focus session and focus statistics, kept live for the
// signed-in token; creates the session when the account has none, and runs
// the timer actions one at a time. Confined to the main actor.
class FocusSessionStore final : public platform::ObservableObject,
                                public std::enable_shared_from_this<FocusSessionStore> {
public:
    using State = LiveQueryState<FocusSession>;
    using FocusStatsState = LiveQueryState<FocusStats>;

    static constexpr std::string_view readFailedMessage = "Tidewell could not read your focus session from Convex.";
    static constexpr std::string_view statsReadFailedMessage = "Tidewell could not read your focus stats from Convex.";
    static constexpr std::string_view createFailedMessage = "Tidewell could not create your focus session in Convex.";
    static constexpr std::string_view startFocusFailedMessage = "Tidewell could not start your focus timer.";
    static constexpr std::string_view stopFocusFailedMessage = "Tidewell could not stop your focus timer.";
    static constexpr std::string_view startBreakFailedMessage = "Tidewell could not start your break timer.";
    static constexpr std::string_view endBreakFailedMessage = "Tidewell could not end your break timer.";
    static constexpr std::string_view returnToFocusModeFailedMessage = "Tidewell could not return to focus mode.";

    static std::shared_ptr<FocusSessionStore> create(std::shared_ptr<const FocusSessionClient> client,
                                                     platform::Clock::Duration reconnectDelay,
                                                     platform::MainActor& mainActor, platform::Clock& clock);

    platform::Published<State> state{*this, State::idle()};
    platform::Published<FocusStatsState> focusStatsState{*this, FocusStatsState::idle()};
    platform::Published<bool> isPerformingAction{*this, false};
    platform::Published<std::optional<std::string>> actionError{*this, std::nullopt};
    platform::Published<std::optional<std::string>> actionErrorDetail{*this, std::nullopt};
    platform::Published<FocusSessionTimerSelection> timerSelection{*this, FocusSessionTimerSelection{}};
    platform::Published<std::optional<FocusSession>> previewSession{*this, std::nullopt};

    // Starts both live queries for the token; unless forced, does nothing
    // while that token is observed already.
    void observe(const AuthToken& token, bool force);
    void stopObserving();

    // The preview while one shows, else the loaded session; none otherwise.
    std::optional<FocusSession> session() const;

    // The timer the next start and advance use, as the focus controls hold it.
    void selectTimer(const FocusSessionTimerSelection& selection) { timerSelection = selection; }

    void showPreview(FocusSessionPreviewKind kind, platform::Clock::Duration duration, platform::Instant now);
    void clearPreview();

    // Runs `operation` unless another action runs; a failure keeps the message
    // and the technical detail apart.
    boost::asio::awaitable<bool> perform(std::string message, boost::asio::awaitable<void> operation);
    // Sets the timer mode, then starts the period with only that mode's minutes.
    boost::asio::awaitable<void> startFocusOperation(AuthToken token, FocusSession session, TimerMode timerMode,
                                                     int countUpLimitMinutes, int countDownDurationMinutes);
    boost::asio::awaitable<bool> stopFocus(AuthToken token, bool recordFocusEvent,
                                           std::optional<platform::Instant> periodEndTime);
    boost::asio::awaitable<bool> startBreak(AuthToken token, int durationMinutes);
    boost::asio::awaitable<bool> endBreak(AuthToken token);
    boost::asio::awaitable<bool> returnToFocusMode(AuthToken token);
    // Does what the advance gesture means for the current session now.
    boost::asio::awaitable<bool> advance(AuthToken token, platform::Instant now);

private:
    FocusSessionStore(std::shared_ptr<const FocusSessionClient> client, platform::Clock::Duration reconnectDelay,
                      platform::MainActor& mainActor, platform::Clock& clock);

    template <class Value>
    using ResultHandling = void (FocusSessionStore::*)(const ObservationResult<std::optional<Value>>&, platform::Uuid,
                                                       const AuthToken&);

    // Hands each result of generation `id` to `handle` on the main actor while the store lives.
    template <class Value>
    ObservationHandler<std::optional<Value>> resultHandler(platform::Uuid id, const AuthToken& token,
                                                           ResultHandling<Value> handle);
    void handleFocusSessionUpdate(const ObservationResult<std::optional<FocusSession>>& result, platform::Uuid id,
                                  const AuthToken& token);
    void createSessionIfNeeded(const AuthToken& token, platform::Uuid id);
    static boost::asio::awaitable<void> createSession(std::weak_ptr<FocusSessionStore> weakStore, platform::Uuid id,
                                                      AuthToken token, MainActorTask::CancellationMark cancelled);
    void scheduleReconnect(const AuthToken& token);
    void observeStats(const AuthToken& token, platform::Uuid id);
    void handleFocusStatsUpdate(const ObservationResult<std::optional<FocusStats>>& result, platform::Uuid id,
                                const AuthToken& token);
    // Runs the session's state change through `perform`, or returns false without a session.
    boost::asio::awaitable<bool> updateSessionState(AuthToken token, std::string message,
                                                    FocusSessionState sessionState, bool recordFocusEvent,
                                                    std::optional<platform::Instant> periodEndTime);

    std::shared_ptr<const FocusSessionClient> client_;
    platform::Clock::Duration reconnectDelay_;
    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::shared_ptr<FocusSessionObservation> observation_;
    std::shared_ptr<FocusSessionObservation> statsObservation_;
    // One generation of observation: results of any other are dropped.
    std::optional<platform::Uuid> observationID_;
    std::optional<platform::Uuid> statsObservationID_;
    std::optional<std::string> observedTokenRawValue_;
    std::optional<MainActorTask> previewTask_;
    std::optional<MainActorTask> reconnectTask_;
    std::optional<platform::Uuid> creatingSessionObservationID_;
    std::optional<MainActorTask> createSessionTask_;
};

}  // namespace tidewell
