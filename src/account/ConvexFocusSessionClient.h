#pragma once

#include "account/AccountOnboardingControlling.h"
#include "account/DeploymentConnection.h"
#include "account/FocusSessionClient.h"
#include "account/MacReleasePolicyObserving.h"
#include "account/WebsiteBlockingDataObserving.h"
#include "account/WebsiteRoutineControlling.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/URL.h"
#include "sync/client/app/ConvexArguments.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tidewell {

// The one place that names backend functions. Every live query and every
// mutation owns its own connection, signed in with the token it was given.
//
// A live query's values and failures reach the callback on the main actor,
// and nothing reaches it after `cancel`. A failure is delivered once; the
// query is then subscribed again after a back-off on `clock` (doubling from
// `firstRetryDelay` to `longestRetryDelay`, and back to the first after a
// value) until it is cancelled, so live data never ends for good.
class ConvexFocusSessionClient final : public FocusSessionClient,
                                       public WebsiteBlockingDataObserving,
                                       public WebsiteRoutineControlling,
                                       public AccountOnboardingControlling,
                                       public MacReleasePolicyObserving {
public:
    static constexpr std::chrono::seconds firstRetryDelay{1};
    static constexpr std::chrono::seconds longestRetryDelay{60};

    // Every live query tells `connection`, when given, how its connection fares.
    ConvexFocusSessionClient(platform::URL deployment, platform::MainActor& mainActor, platform::Clock& clock,
                             std::shared_ptr<DeploymentConnection> connection = nullptr)
        : deploymentURL(std::move(deployment)),
          mainActor_(&mainActor),
          clock_(&clock),
          connection_(std::move(connection)) {}

    std::shared_ptr<FocusSessionObservation> observeFocusSession(
        const AuthToken& authToken, ObservationHandler<std::optional<FocusSession>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeFocusStats(
        const AuthToken& authToken, ObservationHandler<std::optional<FocusStats>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeBlocklists(
        const AuthToken& authToken,
        ObservationHandler<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeFilters(
        const AuthToken& authToken, ObservationHandler<std::vector<WebsiteFilter>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeScheduledSessions(
        const AuthToken& authToken,
        ObservationHandler<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeUserSettings(
        const AuthToken& authToken,
        ObservationHandler<std::optional<WebsiteBlockingUserSettings>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeMacReleasePolicy(
        std::function<void(MacReleasePolicyResult)> onUpdate) const override;

    boost::asio::awaitable<void> createFocusSession(AuthToken authToken) const override;
    boost::asio::awaitable<void> updateFocusSessionTimerMode(AuthToken authToken, std::string sessionId,
                                                             TimerMode timerMode) const override;
    boost::asio::awaitable<void> startWorkSession(AuthToken authToken, std::string sessionId,
                                                  std::optional<int> countUpLimitMinutes,
                                                  std::optional<int> countDownDurationMinutes) const override;
    boost::asio::awaitable<void> startBreakSession(AuthToken authToken, std::string sessionId,
                                                   int durationMinutes) const override;
    boost::asio::awaitable<void> updateFocusSession(AuthToken authToken, std::string sessionId,
                                                    FocusSessionState sessionState, bool recordFocusEvent,
                                                    std::optional<platform::Instant> periodEndTime) const override;
    boost::asio::awaitable<void> updateFocusSessionBlocklists(AuthToken authToken, std::string sessionId,
                                                              std::vector<std::string> blocklistIds) const override;
    boost::asio::awaitable<void> updateScheduledSession(AuthToken authToken, std::string routineId,
                                                        MacRoutineDraft draft) const override;
    boost::asio::awaitable<void> updateBlocklist(AuthToken authToken, std::string blocklistId, std::string name,
                                                 std::vector<std::string> siteURLs,
                                                 std::vector<std::string> filterIds) const override;
    boost::asio::awaitable<void> ensureOnboardingProvisioned(AuthToken authToken) const override;

    // Signs in on a connection of its own, runs `name` and drops its result,
    // whatever it is; throws what fails, and sends nothing when the log-in fails.
    boost::asio::awaitable<void> runMutation(std::string name, AuthToken authToken,
                                             std::optional<sync::ConvexArguments> arguments) const;

    platform::URL deploymentURL;

private:
    template <class T>
    std::shared_ptr<FocusSessionObservation> observe(std::optional<AuthToken> authToken, const char* queryName,
                                                     ObservationHandler<T> onUpdate) const;

    platform::MainActor* mainActor_;
    platform::Clock* clock_;
    std::shared_ptr<DeploymentConnection> connection_;
};

}  // namespace tidewell
