#pragma once

#include "sync/protocol/AuthenticationToken.h"
#include "sync/protocol/QuerySetModification.h"
#include "sync/protocol/SessionId.h"
#include "sync/protocol/Timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tidewell::sync {

// The number of a mutation or an action of the base client.
using RequestId = std::uint32_t;

struct ClientEvent {
    std::string event_type;
    Json event;

    friend bool operator==(const ClientEvent&, const ClientEvent&) = default;
};

enum class FunctionKind { mutation, action };

// A mutation or an action to run; both carry the same fields.
template <FunctionKind kind>
struct FunctionRequest {
    RequestId request_id = 0;
    UdfPath udf_path;
    SerializedArgs args;
    std::optional<std::string> component_path;

    friend bool operator==(const FunctionRequest&, const FunctionRequest&) = default;
};

// One message from the client, sent as one compact JSON text frame.
struct ClientMessage {
    struct Connect {
        SessionId session_id;
        std::uint32_t connection_count = 0;
        std::string last_close_reason;
        std::optional<Timestamp> max_observed_timestamp;
        std::optional<std::int64_t> client_ts;

        friend bool operator==(const Connect&, const Connect&) = default;
    };
    struct ModifyQuerySet {
        // The query-set version the change applies to, and the one after it.
        std::uint32_t base_version = 0;
        std::uint32_t new_version = 0;
        std::vector<QuerySetModification> modifications;

        friend bool operator==(const ModifyQuerySet&, const ModifyQuerySet&) = default;
    };
    using Mutation = FunctionRequest<FunctionKind::mutation>;
    using Action = FunctionRequest<FunctionKind::action>;
    struct Authenticate {
        // The identity version the token applies to.
        std::uint32_t base_version = 0;
        AuthenticationToken token;

        friend bool operator==(const Authenticate&, const Authenticate&) = default;
    };
    struct Event {
        ClientEvent event;

        friend bool operator==(const Event&, const Event&) = default;
    };

    std::variant<Connect, ModifyQuerySet, Mutation, Action, Authenticate, Event> content;

    // The keys in the protocol's order; an absent optional value writes no
    // key. Fails only on an argument text that is not valid JSON, an acting
    // identity that cannot be written, or arguments or an event nested too
    // deep (see max_json_nesting_depth).
    ProtocolResult<Json> to_json() const;
    static ProtocolResult<ClientMessage> try_from(Json value);

    friend bool operator==(const ClientMessage&, const ClientMessage&) = default;
};

}  // namespace tidewell::sync
