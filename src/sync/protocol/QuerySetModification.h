#pragma once

#include "sync/protocol/QueryId.h"
#include "sync/protocol/SerializedArgs.h"
#include "sync/protocol/UdfPath.h"

#include <optional>
#include <string>
#include <variant>

namespace tidewell::sync {

struct Query {
    QueryId query_id;
    UdfPath udf_path;
    SerializedArgs args;
    // Three states: no journal, a journal without text, a journal with text.
    std::optional<std::optional<std::string>> journal;
    std::optional<std::string> component_path;

    friend bool operator==(const Query&, const Query&) = default;
};

// One change of the client's query set.
struct QuerySetModification {
    struct Add {
        Query query;

        friend bool operator==(const Add&, const Add&) = default;
    };
    struct Remove {
        QueryId query_id;

        friend bool operator==(const Remove&, const Remove&) = default;
    };

    std::variant<Add, Remove> content;

    // Fails only when the argument text is not valid JSON.
    ProtocolResult<Json> to_json() const;
    static ProtocolResult<QuerySetModification> try_from(Json value);

    friend bool operator==(const QuerySetModification&, const QuerySetModification&) = default;
};

}  // namespace tidewell::sync
