/*
 * Helpers for the client tests: PrintTo overloads that make gtest print protocol values in their
 * diagnostic form, and fixtures that build ClientMessage and ServerMessage values field by field
 * so expected traffic can be compared to what the client queues. Each builder fills the optional
 * fields a test does not name with nullopt or empty lists, so equality also requires the client to
 * leave those fields empty.
 */
#pragma once

#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/Diagnostic.h"
#include "sync/protocol/QueryResults.h"
#include "sync/protocol/ServerMessage.h"

#include <ostream>
#include <string>
#include <vector>

namespace tidewell::sync {

// Readable failures: gtest prints protocol values in their diagnostic form.
inline void PrintTo(const ClientMessage& message, std::ostream* out) {
    *out << diagnostic_text_revealing_secrets(message);
}
inline void PrintTo(const FunctionResult& result, std::ostream* out) {
    *out << diagnostic_text(result);
}
// Printed as the query id followed by the subscriber's ordinal within that query.
inline void PrintTo(const SubscriberId& subscriber, std::ostream* out) {
    *out << "SubscriberId(" << subscriber.query_id.value << ", " << subscriber.ordinal << ")";
}

namespace fixtures {

inline UdfPath path(std::string_view text) {
    // Unwraps the parse result directly, so each fixture call must pass a valid path.
    return UdfPath::from_str(text).value();
}

inline Timestamp timestamp(std::uint64_t value) {
    return Timestamp::try_from(value).value();
}

// Arguments follow the order query-set version, identity version, timestamp, the same order the
// tests use when they write versions.
inline StateVersion version(std::uint32_t query_set, std::uint32_t identity, std::uint64_t ts) {
    return StateVersion{query_set, identity, timestamp(ts)};
}

// Client messages, as the server would read them.

inline QuerySetModification add(std::uint32_t query_id, std::string_view udf_path, std::string args) {
    // The arguments text is compared verbatim, so the expected string has to match the client's
    // serialisation exactly, including key order.
    return {QuerySetModification::Add{
        Query{QueryId{query_id}, path(udf_path), SerializedArgs(std::move(args)), std::nullopt, std::nullopt}}};
}

inline QuerySetModification remove(std::uint32_t query_id) {
    return {QuerySetModification::Remove{QueryId{query_id}}};
}

inline ClientMessage modify_query_set(std::uint32_t base, std::uint32_t next,
                                      std::vector<QuerySetModification> modifications) {
    // Tests expect next to be base plus one for each change the client sends.
    return {ClientMessage::ModifyQuerySet{base, next, std::move(modifications)}};
}

inline ClientMessage authenticate(std::uint32_t base, std::optional<std::string> user_token) {
    // A token with no content stands for signing out; the expected message then carries no user
    // token.
    AuthenticationToken token;
    if (user_token) token.content = AuthenticationToken::User{*user_token};
    return {ClientMessage::Authenticate{base, token}};
}

inline ClientMessage mutation(RequestId request_id, std::string_view udf_path, std::string args) {
    return {ClientMessage::Mutation{request_id, path(udf_path), SerializedArgs(std::move(args)), std::nullopt}};
}

inline ClientMessage action(RequestId request_id, std::string_view udf_path, std::string args) {
    return {ClientMessage::Action{request_id, path(udf_path), SerializedArgs(std::move(args)), std::nullopt}};
}

// Server messages.

inline StateModification updated(std::uint32_t query_id, Value value, std::vector<std::string> log_lines = {}) {
    // The log lines go into the nested log field; the last optional is left empty.
    return {StateModification::QueryUpdated{QueryId{query_id}, std::move(value), {std::move(log_lines)}, std::nullopt}};
}

inline StateModification failed(std::uint32_t query_id, std::string message, std::optional<Value> data = std::nullopt) {
    // With data, the client turns this into a ConvexError; without data, into a plain
    // ErrorMessage.
    return {StateModification::QueryFailed{QueryId{query_id}, std::move(message), {}, std::nullopt, std::move(data)}};
}

inline StateModification removed(std::uint32_t query_id) {
    return {StateModification::QueryRemoved{QueryId{query_id}}};
}

inline ServerMessage transition(StateVersion start, StateVersion end,
                                std::vector<StateModification> modifications = {}) {
    return {ServerMessage::Transition{start, end, std::move(modifications), std::nullopt, std::nullopt}};
}

inline ServerMessage mutation_response(RequestId request_id, ResponseResult result,
                                       std::optional<std::uint64_t> ts = std::nullopt,
                                       std::vector<std::string> log_lines = {}) {
    // A missing timestamp lets the client release a held result at the next accepted transition;
    // log lines are written to the "convex_logs" logger.
    return {ServerMessage::MutationResponse{
        request_id, std::move(result), ts ? std::optional(timestamp(*ts)) : std::nullopt, {std::move(log_lines)}}};
}

inline ServerMessage action_response(RequestId request_id, ResponseResult result) {
    // Action responses carry no timestamp, and action results are released on arrival.
    return {ServerMessage::ActionResponse{request_id, std::move(result), {}}};
}

inline ResponseResult failure_message(std::string text) {
    return std::unexpected(FunctionFailure{FunctionFailure::Message{std::move(text)}});
}

inline ResponseResult failure_with_data(std::string text, Value data) {
    // Failure data makes the client produce a ConvexError instead of a plain ErrorMessage.
    return std::unexpected(FunctionFailure{FunctionFailure::ErrorData{std::move(text), std::move(data)}});
}

}  // namespace fixtures
}  // namespace tidewell::sync
