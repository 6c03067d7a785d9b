#pragma once

#include "account/AccountOnboardingControlling.h"
#include "account/FocusStats.h"
#include "account/MacReleasePolicyObserving.h"
#include "account/WebsiteBlockingDataObserving.h"
#include "blocking/FocusSession.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/URL.h"
#include "sync/client/app/ConvexArguments.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tidewell {

// The one place that names backend functions. Every live query owns its own
// connection, signed in with the token it was given; values and failures reach
// the callback on the main actor, and nothing reaches it after `cancel`.
class ConvexFocusSessionClient final : public WebsiteBlockingDataObserving,
                                       public MacReleasePolicyObserving,
                                       public AccountOnboardingControlling {
public:
    ConvexFocusSessionClient(platform::URL deployment, platform::MainActor& mainActor)
        : deploymentURL(std::move(deployment)),
          mainActor_(&mainActor) {}

    std::shared_ptr<FocusSessionObservation> observeFocusSession(const AuthToken& authToken,
                                                                 OnUpdate<std::optional<FocusSession>> onUpdate) const;
    std::shared_ptr<FocusSessionObservation> observeFocusStats(const AuthToken& authToken,
                                                               OnUpdate<std::optional<FocusStats>> onUpdate) const;
    std::shared_ptr<FocusSessionObservation> observeBlocklists(
        const AuthToken& authToken, OnUpdate<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeFilters(
        const AuthToken& authToken, OnUpdate<std::vector<WebsiteFilter>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeScheduledSessions(
        const AuthToken& authToken,
        OnUpdate<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeUserSettings(
        const AuthToken& authToken, OnUpdate<std::optional<WebsiteBlockingUserSettings>> onUpdate) const override;
    std::shared_ptr<FocusSessionObservation> observeMacReleasePolicy(
        std::function<void(MacReleasePolicyResult)> onUpdate) const override;

    boost::asio::awaitable<void> ensureOnboardingProvisioned(AuthToken authToken) const override;

    // Signs in on a connection of its own, runs `name` and drops its result,
    // whatever it is; throws what fails, and sends nothing when the log-in fails.
    boost::asio::awaitable<void> runMutation(std::string name, AuthToken authToken,
                                             std::optional<sync::ConvexArguments> arguments) const;

    platform::URL deploymentURL;

private:
    template <class T>
    std::shared_ptr<FocusSessionObservation> observe(std::optional<AuthToken> authToken, const char* queryName,
                                                     OnUpdate<T> onUpdate) const;

    platform::MainActor* mainActor_;
};

}  // namespace tidewell
