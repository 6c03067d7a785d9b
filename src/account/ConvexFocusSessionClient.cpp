#include "account/ConvexFocusSessionClient.h"

#include "sync/client/app/ConvexClientWithAuth.h"

#include <exception>

namespace tidewell {

namespace {

// Accepts any mutation result, null included (as an absent optional).
struct IgnoredConvexMutationResult {};

}  // namespace

template <>
struct platform::JsonDecoding<IgnoredConvexMutationResult> {
    static Decoded<IgnoredConvexMutationResult> decode(const nlohmann::json&, const CodingPath&) { return {}; }
};

namespace {

struct ConvexAuthSession {
    // The sync client's log-in result must be default-constructible.
    AuthToken authToken{std::string()};
};

// Presents the one token an observation was made with, also when the
// connection asks again after a reconnect.
class StaticConvexAuthProvider final : public sync::AuthProvider<ConvexAuthSession> {
public:
    explicit StaticConvexAuthProvider(AuthToken authToken) : authToken_(std::move(authToken)) {}

    boost::asio::awaitable<ConvexAuthSession> login(sync::TokenHandler onIdToken) override {
        onIdToken(authToken_.rawValue);
        co_return ConvexAuthSession{authToken_};
    }
    boost::asio::awaitable<void> logout() override { co_return; }
    boost::asio::awaitable<ConvexAuthSession> loginFromCache(sync::TokenHandler onIdToken) override {
        return login(std::move(onIdToken));
    }
    std::string idToken(const ConvexAuthSession& session) const override { return session.authToken.rawValue; }

private:
    AuthToken authToken_;
};

using AuthenticatedClient = sync::ConvexClientWithAuth<ConvexAuthSession>;

// One live query on a connection of its own. Confined to the main actor.
template <class T>
class ConvexQueryObservation final : public FocusSessionObservation,
                                     public std::enable_shared_from_this<ConvexQueryObservation<T>> {
public:
    using OnUpdate = std::function<void(ObservationResult<T>)>;

    ConvexQueryObservation(platform::MainActor& mainActor, std::shared_ptr<sync::ConvexClient> client,
                           std::shared_ptr<AuthenticatedClient> authenticatedClient, std::string queryName,
                           OnUpdate onUpdate)
        : mainActor_(mainActor),
          client_(std::move(client)),
          authenticatedClient_(std::move(authenticatedClient)),
          queryName_(std::move(queryName)),
          onUpdate_(std::move(onUpdate)) {}

    void start() { mainActor_.spawn(run(this->shared_from_this())); }

    void cancel() override {
        cancelled_ = true;
        cancellable_.cancel();
    }

private:
    // The task holds the observation, so a released handle cannot end it
    // halfway through a log-in.
    static boost::asio::awaitable<void> run(std::shared_ptr<ConvexQueryObservation> self) {
        if (self->authenticatedClient_) {
            auto session = co_await self->authenticatedClient_->loginFromCache();
            if (self->cancelled_) co_return;
            if (!session) {
                self->onUpdate_(std::unexpected(session.error()));
                co_return;
            }
        }
        if (!self->cancelled_) self->subscribe();
    }

    void subscribe() {
        std::weak_ptr<ConvexQueryObservation> weakSelf = this->weak_from_this();
        platform::MainActor* mainActor = &mainActor_;
        cancellable_ = client_->template subscribe<T>(queryName_)
                           .sink(
                               [weakSelf, mainActor](const platform::Completion<sync::ClientError>& completion) {
                                   if (completion.isFinished()) return;
                                   mainActor->post([weakSelf, failure = std::make_exception_ptr(completion.error())] {
                                       if (auto self = weakSelf.lock(); self && !self->cancelled_)
                                           self->onUpdate_(std::unexpected(failure));
                                   });
                               },
                               [weakSelf, mainActor](const T& value) {
                                   mainActor->post([weakSelf, value] {
                                       if (auto self = weakSelf.lock(); self && !self->cancelled_)
                                           self->onUpdate_(value);
                                   });
                               });
    }

    platform::MainActor& mainActor_;
    std::shared_ptr<sync::ConvexClient> client_;
    std::shared_ptr<AuthenticatedClient> authenticatedClient_;
    std::string queryName_;
    OnUpdate onUpdate_;
    platform::Cancellable cancellable_;
    bool cancelled_ = false;
};

}  // namespace

template <class T>
std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observe(std::optional<AuthToken> authToken,
                                                                           const char* queryName,
                                                                           OnUpdate<T> onUpdate) const {
    std::shared_ptr<AuthenticatedClient> authenticatedClient;
    std::shared_ptr<sync::ConvexClient> client;
    if (authToken) {
        authenticatedClient = std::make_shared<AuthenticatedClient>(
            deploymentURL.absoluteString(), std::make_shared<StaticConvexAuthProvider>(std::move(*authToken)));
        client = authenticatedClient;
    } else {
        client = std::make_shared<sync::ConvexClient>(deploymentURL.absoluteString());
    }
    auto observation = std::make_shared<ConvexQueryObservation<T>>(
        *mainActor_, std::move(client), std::move(authenticatedClient), queryName, std::move(onUpdate));
    observation->start();
    return observation;
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeFocusSession(
    const AuthToken& authToken, OnUpdate<std::optional<FocusSession>> onUpdate) const {
    return observe(authToken, "focus_sessions:getFocusSession", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeFocusStats(
    const AuthToken& authToken, OnUpdate<std::optional<FocusStats>> onUpdate) const {
    return observe(authToken, "user_settings:getCurrentFocusStats", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeBlocklists(
    const AuthToken& authToken, OnUpdate<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const {
    return observe(authToken, "blocked_lists:getBlocklists", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeFilters(
    const AuthToken& authToken, OnUpdate<std::vector<WebsiteFilter>> onUpdate) const {
    return observe(authToken, "filters:getFilters", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeScheduledSessions(
    const AuthToken& authToken, OnUpdate<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const {
    return observe(authToken, "scheduled_sessions:getScheduledSessions", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeUserSettings(
    const AuthToken& authToken, OnUpdate<std::optional<WebsiteBlockingUserSettings>> onUpdate) const {
    return observe(authToken, "user_settings:getUserSettings", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeMacReleasePolicy(
    std::function<void(MacReleasePolicyResult)> onUpdate) const {
    return observe<std::optional<MacReleasePolicy>>(std::nullopt, "downloads:getMacReleasePolicy", std::move(onUpdate));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::runMutation(
    std::string name, AuthToken authToken, std::optional<sync::ConvexArguments> arguments) const {
    auto client = std::make_shared<AuthenticatedClient>(
        deploymentURL.absoluteString(), std::make_shared<StaticConvexAuthProvider>(std::move(authToken)));
    auto session = co_await client->loginFromCache();
    if (!session) std::rethrow_exception(session.error());
    co_await client->mutation<std::optional<IgnoredConvexMutationResult>>(std::move(name), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::ensureOnboardingProvisioned(AuthToken authToken) const {
    co_await runMutation("user_settings:ensureOnboardingProvisioned", std::move(authToken), std::nullopt);
}

}  // namespace tidewell
