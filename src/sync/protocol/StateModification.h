/*
 * Describes how one query's result changed within a transition, as one of three alternatives: an
 * updated value with its log lines and optional journal, a failure with its message, log lines,
 * optional journal and optional error data, or the query's removal. Equality is memberwise, so two
 * modifications match only when the same alternative holds equal fields.
 */
#pragma once

#include "sync/protocol/LogLinesMessage.h"
#include "sync/protocol/QueryId.h"
#include "sync/protocol/Value.h"

#include <optional>
#include <string>
#include <variant>

namespace tidewell::sync {

// The change of one query within a transition.
struct StateModification {
    struct QueryUpdated {
        QueryId query_id;
        Value value;
        LogLinesMessage log_lines;
        std::optional<std::string> journal;

        friend bool operator==(const QueryUpdated&, const QueryUpdated&) = default;
    };
    struct QueryFailed {
        QueryId query_id;
        std::string error_message;
        LogLinesMessage log_lines;
        std::optional<std::string> journal;
        std::optional<Value> error_data;

        friend bool operator==(const QueryFailed&, const QueryFailed&) = default;
    };
    struct QueryRemoved {
        QueryId query_id;

        friend bool operator==(const QueryRemoved&, const QueryRemoved&) = default;
    };

    std::variant<QueryUpdated, QueryFailed, QueryRemoved> content;

    static ProtocolResult<StateModification> try_from(Json value);

    friend bool operator==(const StateModification&, const StateModification&) = default;
};

}  // namespace tidewell::sync
