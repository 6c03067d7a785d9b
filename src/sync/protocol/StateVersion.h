#pragma once

#include "sync/protocol/Json.h"
#include "sync/protocol/ProtocolError.h"
#include "sync/protocol/Timestamp.h"

#include <cstdint>

namespace tidewell::sync {

// Where the client's view of the deployment stands: the versions of its query
// set and of its identity, and the server time at which the view holds.
struct StateVersion {
    std::uint32_t query_set = 0;
    std::uint32_t identity = 0;
    Timestamp ts;

    // {"querySet": integer, "identity": integer, "ts": counter text}
    Json to_json() const;

    // Reads the object form above (other keys ignored) or the array form
    // [querySet, identity, ts].
    static ProtocolResult<StateVersion> try_from(const Json& value);

    friend bool operator==(const StateVersion&, const StateVersion&) = default;
};

}  // namespace tidewell::sync
