/*
 * Stands in for the backend facade behind the store. Each observe call records a query holding the
 * token and the store's handler, and returns an observation whose cancel only marks that query.
 * Tests then push values or failures straight into the handler. Each mutation records a Call with
 * its arguments, then waits on ScriptedMutations, which decides whether it fails or hangs. The
 * recorded vectors are mutable so the const overrides can append to them.
 */
#pragma once

#include "account/FocusSessionClient.h"
#include "platform/async/MainActor.h"

#include "support/ScriptedMutations.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

// The backend facade in memory: records every call, delivers query results
// when a test says so, and answers mutations with a scripted failure or,
// while held, not at all until released.
class InMemoryFocusSessionClient final : public FocusSessionClient {
public:
    template <class Value>
    struct Query {
        std::string tokenRawValue{};
        // deliver and fail call the store's handler directly. A cancelled query still accepts
        // deliveries, so dropping late results is up to the store.
        std::function<void(ObservationResult<std::optional<Value>>)> onUpdate;
        bool cancelled = false;

        void deliver(std::optional<Value> value) { onUpdate(std::move(value)); }
        void fail(std::exception_ptr error) { onUpdate(std::unexpected(std::move(error))); }
    };

    // One mutation as the store asked for it.
    struct Call {
        std::string name{};
        std::string tokenRawValue{};
        std::optional<std::string> sessionId{};
        std::optional<TimerMode> timerMode{};
        std::optional<int> countUpLimitMinutes{};
        std::optional<int> countDownDurationMinutes{};
        std::optional<int> durationMinutes{};
        std::optional<FocusSessionState> sessionState{};
        bool recordFocusEvent = false;
        std::optional<platform::Instant> periodEndTime{};

        // Fields a mutation does not use stay empty, and the defaulted equality lets tests compare
        // whole calls.
        bool operator==(const Call&) const = default;
    };

    // Mutation answers resume on the main actor's context.
    explicit InMemoryFocusSessionClient(platform::MainActor& mainActor) : mutations(mainActor.context()) {}

    mutable ScriptedMutations mutations;

    std::shared_ptr<FocusSessionObservation> observeFocusSession(
        const AuthToken& token, ObservationHandler<std::optional<FocusSession>> onUpdate) const override {
        return open(sessionQueries, token, std::move(onUpdate));
    }
    std::shared_ptr<FocusSessionObservation> observeFocusStats(
        const AuthToken& token, ObservationHandler<std::optional<FocusStats>> onUpdate) const override {
        return open(statsQueries, token, std::move(onUpdate));
    }

    boost::asio::awaitable<void> createFocusSession(AuthToken token) const override {
        Call call{.name = "focus_sessions:createFocusSession", .tokenRawValue = token.rawValue};
        co_await record(std::move(call));
    }
    boost::asio::awaitable<void> updateFocusSessionTimerMode(AuthToken token, std::string sessionId,
                                                             TimerMode timerMode) const override {
        Call call{.name = "focus_sessions:updateFocusSessionTimerMode",
                  .tokenRawValue = token.rawValue,
                  .sessionId = sessionId,
                  .timerMode = timerMode};
        co_await record(std::move(call));
    }
    boost::asio::awaitable<void> startWorkSession(AuthToken token, std::string sessionId,
                                                  std::optional<int> countUpLimitMinutes,
                                                  std::optional<int> countDownDurationMinutes) const override {
        Call call{.name = "focus_sessions:startWorkSession",
                  .tokenRawValue = token.rawValue,
                  .sessionId = sessionId,
                  .countUpLimitMinutes = countUpLimitMinutes,
                  .countDownDurationMinutes = countDownDurationMinutes};
        co_await record(std::move(call));
    }
    boost::asio::awaitable<void> startBreakSession(AuthToken token, std::string sessionId,
                                                   int durationMinutes) const override {
        Call call{.name = "focus_sessions:startBreakSession",
                  .tokenRawValue = token.rawValue,
                  .sessionId = sessionId,
                  .durationMinutes = durationMinutes};
        co_await record(std::move(call));
    }
    boost::asio::awaitable<void> updateFocusSession(AuthToken token, std::string sessionId,
                                                    FocusSessionState sessionState, bool recordFocusEvent,
                                                    std::optional<platform::Instant> periodEndTime) const override {
        Call call{.name = "focus_sessions:updateFocusSession",
                  .tokenRawValue = token.rawValue,
                  .sessionId = sessionId,
                  .sessionState = sessionState,
                  .recordFocusEvent = recordFocusEvent,
                  .periodEndTime = periodEndTime};
        co_await record(std::move(call));
    }

    // Delivers no session to every focus-session query not cancelled, also to those the deliveries open: how a
    // deployment that accepts every token answers the sign-in's checks.
    void acceptEveryToken() const {
        // Indexes instead of iterating because a delivery can open new queries and push_back may
        // reallocate. The size is reread each round, so those new queries are answered too.
        for (std::size_t index = 0; index < sessionQueries.size(); ++index)
            if (const auto query = sessionQueries[index]; !query->cancelled) query->deliver(std::nullopt);
    }

    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.name);
        return names;
    }

    // Queries stay here after cancellation, and index n is the n-th observation opened.
    mutable std::vector<std::shared_ptr<Query<FocusSession>>> sessionQueries;
    mutable std::vector<std::shared_ptr<Query<FocusStats>>> statsQueries;
    mutable std::vector<Call> calls;

private:
    template <class Value>
    class Observation final : public FocusSessionObservation {
    public:
        explicit Observation(std::shared_ptr<Query<Value>> query) : query_(std::move(query)) {}
        void cancel() override { query_->cancelled = true; }

    private:
        std::shared_ptr<Query<Value>> query_;
    };

    template <class Value>
    static std::shared_ptr<FocusSessionObservation> open(
        std::vector<std::shared_ptr<Query<Value>>>& queries, const AuthToken& token,
        std::function<void(ObservationResult<std::optional<Value>>)> onUpdate) {
        // The Query is shared by the vector and the Observation, so a cancel stays visible to
        // tests after the store drops the observation.
        auto query = std::make_shared<Query<Value>>(Query<Value>{token.rawValue, std::move(onUpdate)});
        queries.push_back(query);
        return std::make_shared<Observation<Value>>(std::move(query));
    }

    boost::asio::awaitable<void> record(Call call) const {
        // The name is copied first because the call is moved into the list. The call is recorded
        // before the answer is awaited, so a held mutation already shows in calls.
        const std::string name = call.name;
        calls.push_back(std::move(call));
        co_await mutations.answer(name);
    }
};

}  // namespace tidewell::testing
