/*
 * Runs the client side of the sync protocol as a state machine with no input or output of its own.
 * subscribe, unsubscribe and the calls queue ClientMessages, and pop_next_message hands them out
 * in order. receive_message applies each ServerMessage and returns a new snapshot, nothing, or a
 * reason to reconnect. Accepted transitions move state_version_ forward and update
 * remote_results_, and the results that changed for queries local_ still holds go into its
 * snapshot. Repeated auth errors lead to refuse_auth, whose typed refusal stays in effect until
 * set_auth_fetcher, and restart clears the server-side state and queues what a new connection
 * needs.
 */
#include "sync/client/base_client/base_convex_client.h"

#include "sync/client/base_client/function_arguments.h"
#include "sync/client/convex_log.h"
#include "sync/protocol/Diagnostic.h"

#include <variant>

namespace tidewell::sync {

namespace {

// Each line a function logged becomes its own debug entry in the function log.
void log_function_lines(const LogLinesMessage& log_lines) {
    for (const auto& line : log_lines.lines) function_log().debug("{}", line);
}

// A success passes through unchanged; a Message failure becomes an ErrorMessage, and any other
// failure becomes a ConvexError that keeps its data.
FunctionResult function_result(ResponseResult result) {
    if (result) return std::move(*result);
    return std::visit(
        [](auto&& failure) -> FunctionResult {
            using Failure = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<Failure, FunctionFailure::Message>) {
                return ErrorMessage{std::move(failure.text)};
            } else {
                return ConvexError{std::move(failure.message), std::move(failure.data)};
            }
        },
        std::move(result.error().content));
}

// Formats the optional version for the log, e.g. 7 as "Some(7)" and an empty value as "None".
std::string optional_version_text(std::optional<std::uint32_t> version) {
    return version ? fmt::format("Some({})", *version) : "None";
}

}  // namespace

SubscriberId BaseConvexClient::subscribe(const UdfPath& udf_path, const Value::Object& args) {
    auto [subscriber, message] = local_.subscribe(udf_path, args);
    // When local_ gives no message, nothing goes to the server and the refusal below is not
    // applied either.
    if (!message) return subscriber;
    outgoing_messages_.push_back(std::move(*message));
    // A new query asked after the refusal, but with the same identity: it
    // hears the refusal too, rather than wait for a server that may answer
    // only an identity it accepts. A later answer of the server replaces it.
    if (refused_identity_)
        refuse_query(subscriber.query_id, std::make_shared<const FunctionResult>(*refused_identity_));
    return subscriber;
}

void BaseConvexClient::unsubscribe(const SubscriberId& subscriber) {
    // A message is queued only when local_ returns one.
    if (auto message = local_.unsubscribe(subscriber)) outgoing_messages_.push_back(std::move(*message));
}

platform::OneShotReceiver<FunctionResult> BaseConvexClient::mutation(const UdfPath& udf_path,
                                                                     const Value::Object& args) {
    return call(udf_path, args, RequestKind::mutation);
}

platform::OneShotReceiver<FunctionResult> BaseConvexClient::action(const UdfPath& udf_path, const Value::Object& args) {
    return call(udf_path, args, RequestKind::action);
}

platform::OneShotReceiver<FunctionResult> BaseConvexClient::call(const UdfPath& udf_path, const Value::Object& args,
                                                                 RequestKind kind) {
    // Ids come from a counter that is incremented per call, so the first call gets 0, the next 1.
    const RequestId request_id = next_request_id_++;
    const bool is_mutation = kind == RequestKind::mutation;
    convex_log().info("Starting {} {} with id {}", is_mutation ? "mutation" : "action", udf_path.into_string(),
                      request_id);

    auto serialized = serialize_arguments(arguments_json(args), "Failed to serialize arguments");
    ClientMessage message =
        is_mutation ? ClientMessage{ClientMessage::Mutation{request_id, udf_path, std::move(serialized), std::nullopt}}
                    : ClientMessage{ClientMessage::Action{request_id, udf_path, std::move(serialized), std::nullopt}};
    // Tracking comes first so that fail_unanswered finds this request and answers it with the
    // refusal.
    auto receiver = request_manager_.track(message, request_id, kind);
    // Asked with the identity the server refused: answered with that refusal,
    // never run without the identity.
    if (refused_identity_) {
        request_manager_.fail_unanswered(*refused_identity_);
        // The message is never queued, so the server never sees this call.
        return receiver;
    }
    outgoing_messages_.push_back(std::move(message));
    return receiver;
}

boost::asio::awaitable<void> BaseConvexClient::set_auth_fetcher(std::optional<TokenFetcher> fetcher) {
    // Both are reset before the wait, so a query or call made while the first token is awaited is
    // sent rather than refused.
    auth_errors_in_a_row_ = 0;
    refused_identity_.reset();
    if (auto message = co_await local_.set_auth_fetcher(std::move(fetcher))) {
        outgoing_messages_.push_back(std::move(*message));
    }
}

// Messages leave in the order they were queued; an empty queue gives nullopt.
std::optional<ClientMessage> BaseConvexClient::pop_next_message() {
    if (outgoing_messages_.empty()) return std::nullopt;
    auto message = std::move(outgoing_messages_.front());
    outgoing_messages_.pop_front();
    return message;
}

BaseConvexClient::Received BaseConvexClient::receive_message(ServerMessage message) {
    return std::visit(
        [this](auto&& content) -> Received {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, ServerMessage::Transition>) {
                return apply_transition(std::move(content));
            } else if constexpr (std::is_same_v<Content, ServerMessage::TransitionChunk>) {
                // A chunk is not reassembled here; it is treated as a protocol failure that asks
                // for a reconnect.
                return std::unexpected("Unexpected TransitionChunk message received");
            } else if constexpr (std::is_same_v<Content, ServerMessage::MutationResponse>) {
                return record_response(content.request_id, RequestKind::mutation, std::move(content.result), content.ts,
                                       content.log_lines);
            } else if constexpr (std::is_same_v<Content, ServerMessage::ActionResponse>) {
                // Action responses have no timestamp, so none is observed for them.
                return record_response(content.request_id, RequestKind::action, std::move(content.result), std::nullopt,
                                       content.log_lines);
            } else if constexpr (std::is_same_v<Content, ServerMessage::AuthError>) {
                const auto version = optional_version_text(content.base_version);
                auto refusal = fmt::format("{} for identity version {}", content.error_message, version);
                // The pre-increment counts this error; with the limit at 3, the first two in a row
                // return a reconnect reason and the third calls refuse_auth, whose snapshot keeps
                // the connection.
                if (++auth_errors_in_a_row_ >= max_auth_errors_in_a_row) return refuse_auth(refusal);
                auto error_text = "AuthError: " + refusal;
                convex_log().error("{}. Restarting protocol.", error_text);
                return std::unexpected(std::move(error_text));
            } else if constexpr (std::is_same_v<Content, ServerMessage::FatalError>) {
                convex_log().error("FatalError: {}. Restarting protocol.", content.error_message);
                return std::unexpected(fmt::format("FatalError: {}", content.error_message));
            } else {
                static_assert(std::is_same_v<Content, ServerMessage::Ping>);
                // A ping changes nothing and produces no snapshot.
                return std::nullopt;
            }
        },
        std::move(message.content));
}

// A token the server keeps refusing would otherwise be offered again on
// every reconnect, forever, while queries and calls wait in silence. Instead
// the callers hear the refusal: every live query fails with it, every call
// still waiting for its response is answered with it, and the connection
// goes on without authentication until a new token source is set. Until
// then, what is asked later hears the same refusal: the token source and the
// request reach the client by separate ways, so the refusal may come first.
BaseConvexClient::Received BaseConvexClient::refuse_auth(const std::string& refusal) {
    convex_log().error("AuthError: {}. The token was refused {} times in a row; going on without authentication.",
                       refusal, auth_errors_in_a_row_);
    // Restarting the count means a later identity again gets the full number of tries.
    auth_errors_in_a_row_ = 0;
    // drop_auth's message is sent so that the connection goes on without authentication instead of
    // offering the token again.
    outgoing_messages_.push_back(local_.drop_auth());
    // Typed, so that callers tell a refused identity from a function's failure without reading its text.
    refused_identity_ = ErrorMessage{.message = refusal, .authentication_refused = true};
    request_manager_.fail_unanswered(*refused_identity_);
    // One result object is shared by every refused query and by the snapshots.
    const auto failure = std::make_shared<const FunctionResult>(*refused_identity_);
    for (const QueryId query_id : local_.query_ids()) refuse_query(query_id, failure);
    // A snapshot rather than a reconnect reason, so the current connection stays open.
    return local_.latest_results();
}

void BaseConvexClient::refuse_query(QueryId query_id, const std::shared_ptr<const FunctionResult>& failure) {
    // Recording the refusal as the last published result lets publish_changed_results replace it
    // with the server's next result for the query, since that result differs from it.
    query_records_[query_id] = failure;
    local_.latest_results().set_result(query_id, failure);
}

BaseConvexClient::Received BaseConvexClient::apply_transition(ServerMessage::Transition transition) {
    // Observed before the checks, so the maximum also moves for a transition that is then
    // rejected.
    observe_timestamp(transition.end_version.ts);
    // After restart, state_version_ is the default StateVersion, so the first transition must
    // start from it.
    if (transition.start_version != state_version_) {
        convex_log().error("INTERNAL BUG: Protocol Error start_version {} is different from self.version {}",
                           transition.start_version, state_version_);
        return std::unexpected("StartVersionMismatch");
    }
    // Versions only move forward; accepting one that goes back would leave the
    // connection to fail at the next transition instead of this one.
    const auto& start = transition.start_version;
    const auto& end = transition.end_version;
    // Each part is checked on its own; e.g. a query_set that goes from 5 to 4 is rejected even
    // when ts grows.
    if (end.query_set < start.query_set || end.identity < start.identity || end.ts < start.ts) {
        convex_log().error("Protocol Error end_version {} precedes start_version {}", end, start);
        return std::unexpected("EndVersionPrecedesStartVersion");
    }

    for (auto& modification : transition.modifications) {
        std::visit(
            [this](auto&& change) {
                using Change = std::decay_t<decltype(change)>;
                if constexpr (std::is_same_v<Change, StateModification::QueryUpdated>) {
                    log_function_lines(change.log_lines);
                    // The server's result replaces any earlier one for that query.
                    remote_results_[change.query_id] = std::make_shared<const FunctionResult>(std::move(change.value));
                } else if constexpr (std::is_same_v<Change, StateModification::QueryFailed>) {
                    log_function_lines(change.log_lines);
                    // With error data the failure becomes a ConvexError; without it, a plain
                    // ErrorMessage.
                    remote_results_[change.query_id] =
                        change.error_data
                            ? std::make_shared<const FunctionResult>(
                                  ConvexError{std::move(change.error_message), std::move(*change.error_data)})
                            : std::make_shared<const FunctionResult>(ErrorMessage{std::move(change.error_message)});
                } else {
                    // The remaining modification removes the query's result.
                    remote_results_.erase(change.query_id);
                }
            },
            std::move(modification.content));
    }

    // Only an accepted transition ends a run of auth errors.
    auth_errors_in_a_row_ = 0;
    state_version_ = transition.end_version;
    // request_manager_ is given the timestamp that the state has now reached.
    request_manager_.release_completed(transition.end_version.ts);
    publish_changed_results();
    return local_.latest_results();
}

void BaseConvexClient::publish_changed_results() {
    // Only queries that local_ still holds are kept, so results of unsubscribed queries are
    // neither published nor remembered.
    std::map<QueryId, std::shared_ptr<const FunctionResult>> records;
    for (const auto& [query_id, result] : remote_results_) {
        if (local_.query(query_id)) records.emplace(query_id, result);
    }
    auto& latest = local_.latest_results();
    for (const auto& [query_id, result] : records) {
        const auto previous = query_records_.find(query_id);
        // Compared by value through the pointers, so a result that a transition sends again
        // unchanged is not set a second time.
        const bool changed = previous == query_records_.end() || *previous->second != *result;
        if (changed) latest.set_result(query_id, result);
    }
    // Replacing the whole map drops the records of queries that were unsubscribed, and of refused
    // queries with no server result.
    query_records_ = std::move(records);
}

BaseConvexClient::Received BaseConvexClient::record_response(RequestId request_id, RequestKind kind,
                                                             ResponseResult result,
                                                             std::optional<Timestamp> response_ts,
                                                             const LogLinesMessage& log_lines) {
    log_function_lines(log_lines);
    if (response_ts) observe_timestamp(*response_ts);
    if (auto error =
            request_manager_.record_response(request_id, kind, function_result(std::move(result)), response_ts)) {
        return std::unexpected(std::move(*error));
    }
    return std::nullopt;
}

void BaseConvexClient::observe_timestamp(Timestamp timestamp) {
    // Keeps the largest timestamp seen; the first one is always taken.
    if (!max_observed_timestamp_ || *max_observed_timestamp_ < timestamp) max_observed_timestamp_ = timestamp;
}

boost::asio::awaitable<void> BaseConvexClient::restart() {
    // Whatever was queued belonged to the old connection.
    outgoing_messages_.clear();
    auto restart_messages = co_await local_.restart();
    auto resent_requests = request_manager_.restart();
    // The server side starts from nothing, so its results are dropped and the version returns to
    // the default.
    remote_results_.clear();
    state_version_ = StateVersion{};
    // Local restart messages go first, then the resent requests, so that the authentication and
    // the query set come before the calls.
    for (auto& message : restart_messages) outgoing_messages_.push_back(std::move(message));
    for (auto& message : resent_requests) outgoing_messages_.push_back(std::move(message));
}

}  // namespace tidewell::sync
