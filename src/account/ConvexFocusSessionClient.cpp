/*
 * Connects the account to the sync backend. Each observation gets a client of its own, signed in
 * with one fixed token when a token is given. It subscribes to one named query and hands values
 * and failures to its handler on the main actor, retrying after failures with doubling delays.
 * Each mutation builds a fresh signed-in client, logs in, sends the named mutation and ignores
 * what it returns. Observations report their socket's state to the shared DeploymentConnection
 * under an id they register when built, and a generation counter lets only the current
 * subscription's queued callbacks through.
 */
#include "account/ConvexFocusSessionClient.h"

#include "sync/client/app/ConvexClientWithAuth.h"

#include <algorithm>
#include <exception>

namespace tidewell {

namespace {

// Reads nothing, so any mutation result is accepted; null as an absent one.
struct IgnoredConvexMutationResult {};

}  // namespace

// The specialization lives in the platform namespace so the decoder can find it for this type;
// both parameters go unused.
template <>
struct platform::JsonDecoding<IgnoredConvexMutationResult> {
    static Decoded<IgnoredConvexMutationResult> decode(const nlohmann::json&, const CodingPath&) { return {}; }
};

namespace {

// The session carries its token so that idToken can read the raw text back from whatever session
// the client holds.
struct ConvexAuthSession {
    // The sync client's log-in result must be default-constructible.
    AuthToken authToken{std::string()};
};

// Presents the one token an observation was made with, also when the
// connection asks again after a reconnect.
class StaticConvexAuthProvider final : public sync::AuthProvider<ConvexAuthSession> {
public:
    explicit StaticConvexAuthProvider(AuthToken authToken) : authToken_(std::move(authToken)) {}

    // The raw token goes to onIdToken before the session is returned, every time the client logs
    // in.
    boost::asio::awaitable<ConvexAuthSession> login(sync::TokenHandler onIdToken) override {
        onIdToken(authToken_.rawValue);
        co_return ConvexAuthSession{authToken_};
    }
    // A no-op: the provider keeps its token, so a later login presents it again.
    boost::asio::awaitable<void> logout() override { co_return; }
    // Not a coroutine itself: it returns login's awaitable, with the handler moved into that call.
    boost::asio::awaitable<ConvexAuthSession> loginFromCache(sync::TokenHandler onIdToken) override {
        return login(std::move(onIdToken));
    }
    // Every session is built from authToken_, so the session's token and the provider's token are
    // always the same text.
    std::string idToken(const ConvexAuthSession& session) const override { return session.authToken.rawValue; }

private:
    AuthToken authToken_;
};

using AuthenticatedClient = sync::ConvexClientWithAuth<ConvexAuthSession>;

// Both the query path and the mutation path build their signed-in clients here, from the
// deployment's absolute string and a provider that owns the token.
std::shared_ptr<AuthenticatedClient> makeAuthenticatedClient(const platform::URL& deploymentURL, AuthToken authToken) {
    return std::make_shared<AuthenticatedClient>(deploymentURL.absoluteString(),
                                                 std::make_shared<StaticConvexAuthProvider>(std::move(authToken)));
}

// One live query on a connection of its own. Confined to the main actor.
template <class T>
class ConvexQueryObservation final : public FocusSessionObservation,
                                     public std::enable_shared_from_this<ConvexQueryObservation<T>> {
public:
    // connectionId_ is 0 when there is no connection; every place that uses it checks connection_
    // first.
    ConvexQueryObservation(platform::MainActor& mainActor, platform::Clock& clock,
                           std::shared_ptr<sync::ConvexClient> client,
                           std::shared_ptr<AuthenticatedClient> authenticatedClient, std::string queryName,
                           ObservationHandler<T> onUpdate, std::shared_ptr<DeploymentConnection> connection)
        : mainActor_(mainActor),
          clock_(clock),
          client_(std::move(client)),
          authenticatedClient_(std::move(authenticatedClient)),
          queryName_(std::move(queryName)),
          onUpdate_(std::move(onUpdate)),
          connection_(std::move(connection)),
          connectionId_(connection_ ? connection_->newConnection() : 0) {}

    // This also runs after cancel, so forget can be called a second time for an id already
    // forgotten.
    ~ConvexQueryObservation() override {
        if (connection_) connection_->forget(connectionId_);
    }

    // Tells `connection` how this query's connection fares, first of all.
    void start() {
        // start runs again on every retry, but client_ stays the same, so the flag keeps the state
        // sink to a single installation.
        if (connection_ && !watchingStates_) {
            watchingStates_ = true;
            states_ = client_->watchWebSocketState().sink(
                [weakSelf = this->weak_from_this(), mainActor = &mainActor_](sync::WebSocketState state) {
                    // Each state is posted to the main actor and checked there against a live,
                    // uncancelled observation, so a state queued before cancel never reaches the
                    // connection.
                    mainActor->post([weakSelf, state] {
                        if (auto self = weakSelf.lock(); self && !self->cancelled_)
                            self->connection_->report(self->connectionId_, state == sync::WebSocketState::Connected);
                    });
                });
        }
        // start returns before any log-in; the spawned task keeps the observation alive through
        // it.
        mainActor_.spawn(run(this->shared_from_this()));
    }

    // cancelled_ is set first so that callbacks already posted, and a log-in still under way, see
    // it and stop.
    void cancel() override {
        cancelled_ = true;
        retry_.cancel();
        subscription_.cancel();
        states_.cancel();
        if (connection_) connection_->forget(connectionId_);
        // Nothing more can come of the query, so its connection closes now.
        client_.reset();
        // With a token, client_ and authenticatedClient_ point at one object, so both references
        // must go for the client to be released.
        authenticatedClient_.reset();
    }

private:
    // The task holds the observation, so a released handle cannot end it
    // halfway through a log-in.
    static boost::asio::awaitable<void> run(std::shared_ptr<ConvexQueryObservation> self) {
        // A task spawned before cancel may only begin running after it.
        if (self->cancelled_) co_return;
        // The local copy keeps the client alive across the co_await even if cancel resets the
        // member. Retries after a subscription failure skip the log-in, while a failed log-in
        // leaves signedIn_ false so the next attempt logs in again.
        if (const auto client = self->authenticatedClient_; client && !self->signedIn_) {
            auto session = co_await client->loginFromCache();
            if (self->cancelled_) co_return;
            if (!session) {
                // A failed log-in takes the same path as a failed query: it is reported once and
                // retried with backoff.
                self->fail(session.error());
                co_return;
            }
            self->signedIn_ = true;
        }
        // An observation without a token has no authenticated client and comes straight here.
        self->subscribe();
    }

    void subscribe() {
        // fail also bumps the generation, so a failed subscription's late callbacks are ignored
        // even before the retry subscribes again.
        const auto generation = ++generation_;
        std::weak_ptr<ConvexQueryObservation> weakSelf = this->weak_from_this();
        platform::MainActor* mainActor = &mainActor_;
        // Anything a replaced subscription had queued is dropped.
        auto current = [weakSelf, generation]() -> std::shared_ptr<ConvexQueryObservation> {
            auto self = weakSelf.lock();
            return self && !self->cancelled_ && self->generation_ == generation ? self : nullptr;
        };
        subscription_ = client_->template subscribe<T>(queryName_)
                            .sink(
                                [current, mainActor](const platform::Completion<sync::ClientError>& completion) {
                                    // A normal finish is ignored; only an error completion becomes
                                    // a failure.
                                    if (completion.isFinished()) return;
                                    // The error is wrapped in an exception_ptr, so handlers get
                                    // log-in and query failures in the same form.
                                    mainActor->post([current, failure = std::make_exception_ptr(completion.error())] {
                                        if (auto self = current()) self->fail(failure);
                                    });
                                },
                                [current, mainActor](const T& value) {
                                    // The value is copied into the posted closure and moved from
                                    // there into receive.
                                    mainActor->post([current, value]() mutable {
                                        if (auto self = current()) self->receive(std::move(value));
                                    });
                                });
    }

    void receive(T value) {
        // A result proves the connection, whatever state report was lost.
        if (connection_) connection_->report(connectionId_, true);
        // Clearing failing_ makes the next failure visible again, and the backoff starts over from
        // the first delay.
        failing_ = false;
        retryDelay_ = ConvexFocusSessionClient::firstRetryDelay;
        onUpdate_(std::move(value));
    }

    void fail(std::exception_ptr failure) {
        ++generation_;
        // Dropping the ended subscription takes the query out of the
        // connection's set, so the next attempt asks the server afresh.
        subscription_ = {};
        // Only the first failure of a run reaches the handler. For example, three failed retries
        // in a row produce one error, and nothing more is reported until a value arrives.
        if (!std::exchange(failing_, true)) onUpdate_(std::unexpected(std::move(failure)));
        if (cancelled_) return;
        // The retry calls start rather than run, so the task is spawned anew while the state sink
        // stays as it is.
        retry_ = clock_.schedule(retryDelay_, [weakSelf = this->weak_from_this()] {
            if (auto self = weakSelf.lock(); self && !self->cancelled_) self->start();
        });
        // The delay doubles after each schedule. With a first delay d, the waits are d, 2d, 4d and
        // so on, up to longestRetryDelay.
        retryDelay_ = std::min<platform::Clock::Duration>(retryDelay_ * 2, ConvexFocusSessionClient::longestRetryDelay);
    }

    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::shared_ptr<sync::ConvexClient> client_;
    std::shared_ptr<AuthenticatedClient> authenticatedClient_;
    std::string queryName_;
    ObservationHandler<T> onUpdate_;
    std::shared_ptr<DeploymentConnection> connection_;
    std::uint64_t connectionId_;
    platform::Cancellable states_;
    bool watchingStates_ = false;
    platform::Cancellable subscription_;
    platform::Cancellable retry_;
    platform::Clock::Duration retryDelay_ = ConvexFocusSessionClient::firstRetryDelay;
    // Raised by every subscribe and every fail; a posted callback acts only when its captured
    // number still equals this.
    std::uint64_t generation_ = 0;
    bool signedIn_ = false;
    // True from a reported failure until the next value, so that repeats of the failure stay
    // silent.
    bool failing_ = false;
    bool cancelled_ = false;
};

// Keeps the weekdays' order, one raw text per weekday.
std::vector<std::string> weekdayTexts(const std::vector<WebsiteBlockingWeekday>& weekdays) {
    std::vector<std::string> texts;
    texts.reserve(weekdays.size());
    for (const auto weekday : weekdays) texts.emplace_back(rawValue(weekday));
    return texts;
}

// Whole numbers travel as plain JSON numbers, never as tagged 64-bit integers.
double plainNumber(std::int64_t wholeNumber) {
    // A double holds every whole number up to 2^53 exactly, far beyond any hour, minute or count
    // sent here.
    return static_cast<double>(wholeNumber);
}

// The routine mutation's arguments, less the routine's identifier.
sync::ConvexArguments routineDraftArguments(const MacRoutineDraft& draft) {
    sync::ConvexArguments arguments{
        {"name", draft.name},
        {"activated", draft.activated},
        {"isPermanent", draft.isPermanent},
        {"startTimeHour", plainNumber(draft.startTimeHour)},
        {"startTimeMinute", plainNumber(draft.startTimeMinute)},
        {"endTimeHour", plainNumber(draft.endTimeHour)},
        {"endTimeMinute", plainNumber(draft.endTimeMinute)},
        {"repeatOn", weekdayTexts(draft.repeatOn)},
        {"blocklistIds", draft.blocklistIds},
    };
    // Without a type, the key is left out entirely rather than sent as null.
    if (draft.type) arguments.emplace("type", std::string(rawValue(*draft.type)));
    return arguments;
}

// Takes everything by value, so the facade may go before the call ends.
// The facade's operations are plain functions that call this coroutine with
// arguments of its own types: GCC 12 destroys a converted temporary argument
// of a coroutine twice.
boost::asio::awaitable<void> signInAndMutate(platform::URL deploymentURL, std::string name, AuthToken authToken,
                                             std::optional<sync::ConvexArguments> arguments) {
    // Each mutation opens and signs in a connection of its own, which is released when the
    // coroutine ends.
    auto client = makeAuthenticatedClient(deploymentURL, std::move(authToken));
    auto session = co_await client->loginFromCache();
    // A failed log-in is rethrown, so the caller's co_await throws and the mutation is never sent.
    if (!session) std::rethrow_exception(session.error());
    co_await client->mutation<std::optional<IgnoredConvexMutationResult>>(std::move(name), std::move(arguments));
}

}  // namespace

template <class T>
std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observe(std::optional<AuthToken> authToken,
                                                                           const char* queryName,
                                                                           ObservationHandler<T> onUpdate) const {
    std::shared_ptr<AuthenticatedClient> authenticatedClient;
    std::shared_ptr<sync::ConvexClient> client;
    // With a token, the authenticated client serves as both the query client and the log-in
    // client. Without one, run finds no authenticated client and subscribes with no log-in.
    if (authToken) {
        authenticatedClient = makeAuthenticatedClient(deploymentURL, std::move(*authToken));
        client = authenticatedClient;
    } else {
        client = std::make_shared<sync::ConvexClient>(deploymentURL.absoluteString());
    }
    // Every observation shares the facade's connection_, each one under its own id.
    auto observation = std::make_shared<ConvexQueryObservation<T>>(*mainActor_, *clock_, std::move(client),
                                                                   std::move(authenticatedClient), queryName,
                                                                   std::move(onUpdate), connection_);
    // The observation is already running when it is returned; its task keeps it alive even if the
    // caller drops the handle.
    observation->start();
    return observation;
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeFocusSession(
    const AuthToken& authToken, ObservationHandler<std::optional<FocusSession>> onUpdate) const {
    // The token is copied into the optional, so the caller's AuthToken stays untouched.
    return observe(authToken, "focus_sessions:getFocusSession", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeFocusStats(
    const AuthToken& authToken, ObservationHandler<std::optional<FocusStats>> onUpdate) const {
    // Each observer differs only in the query name and the decoded type, which the handler's type
    // fixes.
    return observe(authToken, "user_settings:getCurrentFocusStats", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeBlocklists(
    const AuthToken& authToken, ObservationHandler<std::optional<std::vector<WebsiteBlocklist>>> onUpdate) const {
    return observe(authToken, "blocked_lists:getBlocklists", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeFilters(
    const AuthToken& authToken, ObservationHandler<std::vector<WebsiteFilter>> onUpdate) const {
    return observe(authToken, "filters:getFilters", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeScheduledSessions(
    const AuthToken& authToken,
    ObservationHandler<std::optional<std::vector<ScheduledWebsiteBlockingSession>>> onUpdate) const {
    return observe(authToken, "scheduled_sessions:getScheduledSessions", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeUserSettings(
    const AuthToken& authToken, ObservationHandler<std::optional<WebsiteBlockingUserSettings>> onUpdate) const {
    return observe(authToken, "user_settings:getUserSettings", std::move(onUpdate));
}

std::shared_ptr<FocusSessionObservation> ConvexFocusSessionClient::observeMacReleasePolicy(
    std::function<void(MacReleasePolicyResult)> onUpdate) const {
    // This is the only observation made without a token. T is named explicitly because the handler
    // is a plain std::function of the result type.
    return observe<std::optional<MacReleasePolicy>>(std::nullopt, "downloads:getMacReleasePolicy", std::move(onUpdate));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::runMutation(
    std::string name, AuthToken authToken, std::optional<sync::ConvexArguments> arguments) const {
    // The facade's deploymentURL is passed by value, so the coroutine keeps its own copy.
    return signInAndMutate(deploymentURL, std::move(name), std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::createFocusSession(AuthToken authToken) const {
    // No arguments at all: nullopt, not an empty object.
    return runMutation("focus_sessions:createFocusSession", std::move(authToken), std::nullopt);
}

boost::asio::awaitable<void> ConvexFocusSessionClient::updateFocusSessionTimerMode(AuthToken authToken,
                                                                                   std::string sessionId,
                                                                                   TimerMode timerMode) const {
    // The timer mode travels as its raw text.
    sync::ConvexArguments arguments{{"sessionId", std::move(sessionId)},
                                    {"timerMode", std::string(rawValue(timerMode))}};
    return runMutation("focus_sessions:updateFocusSessionTimerMode", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::startWorkSession(
    AuthToken authToken, std::string sessionId, std::optional<int> countUpLimitMinutes,
    std::optional<int> countDownDurationMinutes) const {
    sync::ConvexArguments arguments{{"sessionId", std::move(sessionId)}};
    // Either limit is left out when unset, so the backend sees neither key.
    if (countUpLimitMinutes) arguments.emplace("countUpLimitMinutes", plainNumber(*countUpLimitMinutes));
    if (countDownDurationMinutes) arguments.emplace("countDownDurationMinutes", plainNumber(*countDownDurationMinutes));
    return runMutation("focus_sessions:startWorkSession", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::startBreakSession(AuthToken authToken, std::string sessionId,
                                                                         int durationMinutes) const {
    sync::ConvexArguments arguments{{"sessionId", std::move(sessionId)},
                                    {"durationMinutes", plainNumber(durationMinutes)}};
    return runMutation("focus_sessions:startBreakSession", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::updateFocusSession(
    AuthToken authToken, std::string sessionId, FocusSessionState sessionState, bool recordFocusEvent,
    std::optional<platform::Instant> periodEndTime) const {
    sync::ConvexArguments arguments{{"sessionId", std::move(sessionId)},
                                    {"sessionState", std::string(rawValue(sessionState))}};
    // The backend reads an absent flag as false; false itself is never sent.
    if (recordFocusEvent) arguments.emplace("recordFocusEvent", true);
    // The instant's count is scaled by 1000 and sent as a plain number; for example, a count of
    // 1.5 becomes 1500.0.
    if (periodEndTime) arguments.emplace("periodEndTime", periodEndTime->time_since_epoch().count() * 1000.0);
    return runMutation("focus_sessions:updateFocusSession", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::updateFocusSessionBlocklists(
    AuthToken authToken, std::string sessionId, std::vector<std::string> blocklistIds) const {
    // The ids are sent as given, in their order.
    sync::ConvexArguments arguments{{"sessionId", std::move(sessionId)}, {"blocklistIds", std::move(blocklistIds)}};
    return runMutation("focus_sessions:updateFocusSessionBlocklists", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::updateScheduledSession(AuthToken authToken,
                                                                              std::string routineId,
                                                                              MacRoutineDraft draft) const {
    auto arguments = routineDraftArguments(draft);
    // The routine's id is added after the draft's arguments, under the key the mutation expects.
    arguments.emplace("scheduledSessionId", std::move(routineId));
    return runMutation("scheduled_sessions:updateScheduledSession", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::updateBlocklist(AuthToken authToken, std::string blocklistId,
                                                                       std::string name,
                                                                       std::vector<std::string> siteURLs,
                                                                       std::vector<std::string> filterIds) const {
    // The keys differ from the parameter names: siteURLs goes as "urls" and filterIds as
    // "selectedFilters".
    sync::ConvexArguments arguments{{"blocklistId", std::move(blocklistId)},
                                    {"name", std::move(name)},
                                    {"urls", std::move(siteURLs)},
                                    {"selectedFilters", std::move(filterIds)}};
    return runMutation("blocked_lists:updateBlocklist", std::move(authToken), std::move(arguments));
}

boost::asio::awaitable<void> ConvexFocusSessionClient::ensureOnboardingProvisioned(AuthToken authToken) const {
    // Takes no arguments; only the token identifies whose onboarding is provisioned.
    return runMutation("user_settings:ensureOnboardingProvisioned", std::move(authToken), std::nullopt);
}

}  // namespace tidewell
